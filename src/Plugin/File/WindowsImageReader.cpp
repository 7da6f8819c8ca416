/*
 * Presents a still image as a video of one frame: open() only asks the imaging service for the
 * format and size, and readVideo() decodes the file by its name on each call, whatever frame is
 * asked.
 */
#include "Plugin/File/WindowsImageReader.h"

#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"

namespace Plugin {

WindowsImageReader::WindowsImageReader()
    : InputPlugin(L"WIC image file reader",
                  makeInputFilter({L"PngFile (*.png)", L"*.png", L"JpegFile (*.jpg)", L"*.jpg", L"BmpFile (*.bmp)",
                                   L"*.bmp", L"GifFile (*.gif)", L"*.gif"}),
                  L"", kVideo | kImage)
{}

std::shared_ptr<InputFile> WindowsImageReader::open(const std::wstring& fileName, std::int32_t)
{
  std::uint32_t format = 0, width = 0, height = 0;
  if (!Media::ImageService::canLoadFile(fileName, format, width, height)) {
    return nullptr;
  }
  auto file = std::make_shared<WindowsImageFile>(fileName);
  file->flags = InputFile::kVideo;
  // A count of 1 also keeps the duration at zero in getMediaInfo, which derives seconds only from
  // two frames or more.
  file->videoFrameCount = 1;
  file->rate = 1;
  file->scale = 1;
  file->pixelFormat = std::int32_t(format);
  file->width = std::int32_t(width);
  file->height = std::int32_t(height);
  return file;
}

std::shared_ptr<Media::ImageBuffer> WindowsImageReader::WindowsImageFile::readVideo(std::int32_t)
{
  return Media::ImageService::loadFromFile(fileName_);
}

} // namespace Plugin
