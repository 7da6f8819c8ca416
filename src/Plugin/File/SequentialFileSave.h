#pragma once
// The built-in writer "連番ファイル出力": every frame of the export range as a numbered PNG or JPEG
// file (the extension of the chosen name decides), numbered from 0 with as many digits as the
// frame count has.
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"

namespace Plugin {

class SequentialFileSave : public OutputPlugin {
public:
  SequentialFileSave();
  ~SequentialFileSave() override;

  // Shows the save dialog until a name is accepted, the dialog is cancelled or the same name is
  // refused twice in a row (none then).
  std::shared_ptr<OutputFile> createOutputFile() override;
  // "PNG透明色" (なし, あり) and "JPEG品質" (1 to 100).
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSetting(const std::string& sectionName) override;

  bool isTransparent() const { return transparent != 0; }
  std::int32_t getQuality() const;

  std::int32_t transparent = 1;
  std::int32_t quality = 90;

private:
  System::Config::Section section_;
  System::Config::Int pTransparent_{section_, "transparent", &transparent, 1};
  System::Config::Int pQuality_{section_, "quality", &quality, 90};
  std::unique_ptr<Setting::SectionBinding> binding_;
};

class SequentialFileSaveFile : public OutputFile {
public:
  SequentialFileSaveFile(std::wstring path, bool notify, const OutputScene& scene, OutputReadAhead& readAhead,
                         const SequentialFileSave& writer);

  // Checks the extension ("png" or "jpg", any case; else a warning and false), fixes the names
  // and asks before the first existing numbered file is replaced (false when refused).
  bool prepare();
  // The name of number i of the range.
  std::wstring makeFileName(std::int32_t index) const;
  bool save() override;

  enum Mode { kPng = 1, kJpeg = 2 };
  // Files encoded at the same time.
  static constexpr std::size_t kEncoders = 3;
  Mode getMode() const { return mode_; }

private:
  const SequentialFileSave& writer_;
  std::wstring prefix_;
  std::wstring extension_;
  int digits_ = 1;
  Mode mode_ = kPng;
};

} // namespace Plugin
