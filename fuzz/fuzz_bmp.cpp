// BMP files through the image service, whose own decoder takes run-length codes (8 and 4 bits a
// pixel): a picture that decodes has the size the header claimed and costs no more than the
// codes write, whatever size it claims.
#include <exception>

#include "FuzzSupport.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  const std::wstring path = Fuzz::writeInput(L"", L"input.bmp", data, size);
  std::uint32_t format = 0, width = 0, height = 0;
  try {
    if (!Media::ImageService::canLoadFile(path, format, width, height))
      return 0;
    const auto image = Media::ImageService::loadFromFile(path);
    Fuzz::check(image && image->format() == 28, "a decoded picture is RGBA");
    Fuzz::check(image->width() == width && image->height() == height, "the picture has the header's size");
  } catch (const std::exception&) {
    // Refused with a reason.
  }
  return 0;
}
