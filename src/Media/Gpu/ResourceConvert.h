#pragma once
// Pixel-format conversions between CPU images and GPU buffers, by full-screen passes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Media/Gpu/ResourceBuffer.h"

namespace Media {

class ImageBuffer;
class RenderBuffer;

class ResourceConvert {
public:
  // CPU image to a pixel-format (RGBA16F) destination.
  // An 8-bit or 16-bit RGBA image of more than a band's bytes (64 MB) goes up a band of rows at
  // a time, each drawn into its rows of the destination.
  static void convert(const ImageBuffer& image, ResourceBuffer& destination, YuvOptions options);
  // The band's bytes (tests: bands of a few rows).
  static void setUploadBandBytes(std::size_t bytes);
  // RGBA16F render buffer to a CPU image in format 13 (16-bit YCbCr) or 107 (YUY2).
  static std::shared_ptr<ImageBuffer> convert(RenderBuffer& source, std::uint32_t format);
};

} // namespace Media
