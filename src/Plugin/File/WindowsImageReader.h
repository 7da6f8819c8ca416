#pragma once
// The reader of still images the imaging service decodes (PNG, JPEG, BMP, GIF and the formats of
// the installed image plug-ins): the first frame as straight RGBA8 (format 28). Errors of the
// imaging service are not caught, so they end the search for a reader.
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"

namespace Plugin {

class WindowsImageReader : public InputPlugin {
public:
  WindowsImageReader();
  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override;

  class WindowsImageFile : public InputFile {
  public:
    explicit WindowsImageFile(std::wstring fileName) : fileName_(std::move(fileName)) {}
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;

  private:
    std::wstring fileName_;
  };
};

} // namespace Plugin
