#pragma once
// PNG files by libpng, made for speed: the Sub row filter (one subtraction a byte) and zlib's
// fastest level. A picture whose every pixel is opaque is stored as RGB, any other as straight
// RGBA; readers see the same pixels either way.
#include <cstdint>
#include <string>

namespace Media {

class PngEncoder {
public:
  // The file's bytes for pixels of a DXGI format (28, 87, 88, or ImageService::kPremultipliedBgra,
  // whose colour is divided by its alpha here), appended to `out`. Throws on an unknown format or
  // a failure of libpng.
  static void encode(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                     std::uint32_t format, std::string& out);
  // Whether every pixel has alpha 255 (format 88 always; one of 28 or 87 by its alpha bytes).
  static bool isOpaque(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                       std::uint32_t format);
};

} // namespace Media
