#pragma once
// The built-in writer "JPEGファイル出力": the frame at the scene's cursor as one JPEG image of the
// "quality" setting (1 to 100).
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"

namespace Plugin {

class JpgFileSave : public OutputPlugin {
public:
  JpgFileSave();
  ~JpgFileSave() override;

  std::shared_ptr<OutputFile> createOutputFile() override;
  // One entry "JPEG品質" (1 to 100).
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSetting(const std::string& sectionName) override;

  // "quality" clamped to 1..100.
  std::int32_t getQuality() const;

  std::int32_t quality = 90;

private:
  System::Config::Section section_;
  System::Config::Int pQuality_{section_, "quality", &quality, 90};
  std::unique_ptr<Setting::SectionBinding> binding_;
};

class JpgFileSaveFile : public OutputFile {
public:
  JpgFileSaveFile(std::wstring path, const OutputScene& scene, OutputReadAhead& readAhead, const JpgFileSave& writer);
  bool save() override;

private:
  const JpgFileSave& writer_;
};

} // namespace Plugin
