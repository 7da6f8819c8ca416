#pragma once
// The reader of uncompressed BMP (24 and 32 bits, 40-byte header) and TGA (true colour, 24 and
// 32 bits) files. An opened image keeps its name and header facts; the pixels are read from the
// file on every frame request. What it refuses goes to the next reader of the extension.
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
public:
  ImageFileReader();
  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override;

  class InputBmpImageFile : public InputFile {
  public:
    // False when the header is not a plain 24- or 32-bit bitmap that fits the file.
    bool open(const std::wstring& fileName);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;

  private:
    std::wstring fileName_;
    std::uint32_t pixelOffset_ = 0;
    bool topDown_ = false; // a negative stored height: rows stored from the top
  };

  class InputTgaImageFile : public InputFile {
  public:
    bool open(const std::wstring& fileName);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;

  private:
    std::wstring fileName_;
    std::uint32_t pixelOffset_ = 0;
    std::uint32_t rowBytes_ = 0;
    std::uint32_t imageBytes_ = 0;
    std::int32_t direction_ = -1; // +1 when the first stored row is the top row
  };
};

} // namespace Plugin
