#pragma once
// The built-in writer "PNGファイル出力": the frame at the scene's cursor as one PNG image, with
// its alpha ("transparent" 1) or opaque (0).
#include "Media/Image/PngEncoder.h"
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"

namespace Plugin {

class PngFileSave : public OutputPlugin {
public:
  PngFileSave();
  ~PngFileSave() override;

  std::shared_ptr<OutputFile> createOutputFile() override;
  // A menu at the cursor with the two choices, the current one marked.
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSetting(const std::string& sectionName) override;

  // "transparent" as 0 or 1 (other stored values are clamped).
  bool isTransparent() const { return transparent != 0; }

  std::int32_t transparent = 1;

private:
  System::Config::Section section_;
  System::Config::Int pTransparent_{section_, "transparent", &transparent, 1};
  std::unique_ptr<Setting::SectionBinding> binding_;
};

// The still export: the cursor frame, whatever the range and selection.
class PngFileSaveFile : public OutputFile {
public:
  PngFileSaveFile(std::wstring path, const OutputScene& scene, OutputReadAhead& readAhead, const PngFileSave& writer);
  bool save() override;

private:
  const PngFileSave& writer_;
};

// Encodes an image of format 87 (premultiplied, with alpha) or 88 (opaque) as a PNG file, with the
// encoder's buffers of `workspace` when one is given.
void savePngImage(const Media::ImageBuffer& image, const std::wstring& path,
                  Media::PngEncoder::Workspace* workspace = nullptr);

} // namespace Plugin
