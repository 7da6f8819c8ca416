#pragma once
// Pixel-format conversions between CPU images and GPU buffers, by full-screen passes.
#include <cstdint>
#include <memory>

#include "Media/Gpu/ResourceBuffer.h"

namespace Media {

class ImageBuffer;
class RenderBuffer;

class ResourceConvert {
public:
  // CPU image to a pixel-format (RGBA16F) destination.
  static void convert(const ImageBuffer& image, ResourceBuffer& destination, YuvOptions options);
  // RGBA16F render buffer to a CPU image in format 13 (16-bit YCbCr) or 107 (YUY2).
  static std::shared_ptr<ImageBuffer> convert(RenderBuffer& source, std::uint32_t format);
};

} // namespace Media
