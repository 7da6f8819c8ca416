#pragma once
// PNG files made for speed: rows converted and filtered in one pass (the Up filter, one
// subtraction a byte), then compressed at once by libdeflate at a speed-first level. A picture
// whose every pixel is opaque is stored as RGB (unless asked to keep its alpha), any other as
// straight RGBA; readers see the same pixels either way.
#include <cstdint>
#include <memory>
#include <string>

namespace Media {

class PngEncoder {
public:
  // The buffers and compressors of one encoder, kept between files so that a sequence does not
  // allocate (and fault in) a frame's worth of memory per file. One thread at a time.
  class Workspace {
  public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    // A place for the file's bytes that keeps its capacity too.
    std::string& fileBytes();

  private:
    friend class PngEncoder;
    struct State;
    std::unique_ptr<State> state_;
  };

  // The file's bytes for pixels of a DXGI format (28, 87, 88, or ImageService::kPremultipliedBgra,
  // whose colour is divided by its alpha here), appended to `out`. Throws on an unknown format or
  // when memory runs out. Without a workspace one is made for the call. With keepAlpha a format
  // with alpha is stored as RGBA even when every pixel is opaque (a file that promises alpha).
  static void encode(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                     std::uint32_t format, std::string& out, Workspace* workspace = nullptr, bool keepAlpha = false);
  // Whether every pixel has alpha 255 (format 88 always; one of 28 or 87 by its alpha bytes).
  static bool isOpaque(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                       std::uint32_t format);
};

} // namespace Media
