#pragma once
// Still images from and to files, by the Qt image readers and writers (PNG, JPEG, BMP, GIF and the
// formats of the installed image plug-ins).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Media/Image/PngEncoder.h"

namespace Media {

class ImageBuffer;

class ImageService {
public:
  // Largest image accepted from a file: each side at most 16384 and at most 2^28 pixels, checked
  // from the header before any pixel memory is taken.
  static constexpr std::int64_t maxSide = 16384;
  static constexpr std::int64_t maxPixels = std::int64_t(1) << 28;
  // Both sides at least 1 and within the limits above.
  static constexpr bool isAcceptedSize(std::int64_t width, std::int64_t height)
  {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
  }

  // Straight-alpha RGBA8 image (format 28) with the default pitch.
  static std::shared_ptr<ImageBuffer> loadFromFile(const std::wstring& path);
  // True when the first frame can be read; format 28 and the frame's size.
  static bool canLoadFile(const std::wstring& path, std::uint32_t& format, std::uint32_t& width, std::uint32_t& height);
  // 32-bit blue, green, red and alpha with the colour multiplied by alpha (87 holds straight alpha).
  static constexpr std::uint32_t kPremultipliedBgra = 0x10000u | 87u;

  // Writes pixels (a DXGI format: 28, 87 or 88, or kPremultipliedBgra) into a file of the container ("PNG", "JPEG",
  // "BMP", ...). Option "ImageQuality" (0..1) sets the JPEG quality. A failed save leaves no file.
  static void saveToFile(const std::wstring& path, const void* pixels, std::uint32_t width, std::uint32_t height,
                         std::uint32_t pitch, std::uint32_t pixelFormat, const std::string& container,
                         const std::vector<std::string>& optionNames = {}, const std::vector<float>& optionValues = {});
  static void saveToJpegFile(const ImageBuffer& image, const std::wstring& path, int quality);
  // PNG through Media::PngEncoder (RGB when every pixel is opaque, else straight RGBA; with
  // keepAlpha a format with alpha is always RGBA), with the encoder's buffers of `workspace` when
  // one is given (a sequence reuses them file after file).
  static void savePngFile(const std::wstring& path, const void* pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t pitch, std::uint32_t pixelFormat, PngEncoder::Workspace* workspace = nullptr,
                          bool keepAlpha = false);
};

} // namespace Media
