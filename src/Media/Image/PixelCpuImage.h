#pragma once
// A CPU copy of a 16-bit float image (the composition format, premultiplied) for single-pixel work:
// the scripts' getpixel and putpixel over the object image. It is read back once, written on the
// CPU with the put-pixel pass's own arithmetic and rounding, so that every pixel holds what the
// pass would have stored, and uploaded whole once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Media {

class ImageBuffer;
class ResourceBuffer;

class PixelCpuImage {
public:
  PixelCpuImage() = default;
  ~PixelCpuImage();
  PixelCpuImage(const PixelCpuImage&) = delete;
  PixelCpuImage& operator=(const PixelCpuImage&) = delete;

  // Whether an image can have a copy: a 16-bit float texture.
  static bool supports(const ResourceBuffer& image);
  // Reads the image back; the copy holds the image until it is flushed or released.
  void load(std::shared_ptr<ResourceBuffer> image);
  const ResourceBuffer* source() const { return image_.get(); }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // The pixels to write in place: r, g, b, a floats a pixel, width * 4 floats a row, premultiplied.
  // Only the rows marked ready (readyRows) hold the image: writeRow makes one ready. A value may
  // be one the image cannot hold: every reader of the copy rounds it first, as the image stores
  // it. Both mark the copy written.
  float* writable();
  const std::uint8_t* readyRows() const { return ready_.get(); }
  float* writeRow(std::uint32_t y);
  // Opaque stores into rows not ready, kept as words until the row is next read: a pixel's word
  // 0x1RRGGBB stands for put's store of (RR, GG, BB) / 255 and alpha 1 (0: no store), and a row
  // holding any is marked (not 0) in colourRows. width * height words, all 0 where the row is
  // unmarked. Valid after writable().
  std::uint32_t* colourWords() { return floats_ ? storage_.words.get() : nullptr; }
  std::uint64_t* colourRows() { return floats_ ? storage_.wordRows.get() : nullptr; }
  // One put-pixel pass on the copy: a premultiplied colour and the blend (below 0 stores; 0
  // normal, 1 add, 2 subtract, 3 multiply; others store). A pixel outside is ignored.
  void put(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend);
  // The copy as the unpremultiply pass draws it into a B8G8R8A8 image of the same size.
  void straightInto(ImageBuffer& image);
  // Uploads the copy when it was written, then releases it.
  void flush();
  // Forgets the copy and the image.
  void release();

  // A float as a 16-bit float texel stores it (toward zero; NaN stays NaN).
  static float roundToHalf(float value);
  // The 16-bit float nearest to a float (ties to even), which a texel then stores as it is: the
  // colours of clears. A value past the largest half, an infinity or NaN is returned as it is.
  static float roundToNearestHalf(float value);
  // The colour a clear of an image of the format writes: a half-float image's in the nearest halves
  // (the rasterizer's clear stores toward zero, as its draws do), any other's as it is.
  static std::array<float, 4> clearColour(std::uint32_t format, const float rgba[4]);
  // Rows of floats to 16-bit floats, the same rounding.
  static void toHalf(const float* source, std::uint16_t* destination, std::size_t count);

private:
  void fillHalf();
  // The row's colour words into its 16-bit pixels; the words and the mark cleared.
  void applyWords(std::uint32_t y);
  void dropWords();
  std::shared_ptr<ResourceBuffer> image_;
  std::uint32_t width_ = 0, height_ = 0;
  // The read-back (and upload) 16-bit pixels, and the float copy of the rows written.
  struct Storage {
    std::unique_ptr<std::uint16_t[]> half;
    std::unique_ptr<float[]> floats;
    // Zero between copies (see colourWords).
    std::unique_ptr<std::uint32_t[]> words;
    std::unique_ptr<std::uint64_t[]> wordRows;
    std::size_t halfCapacity = 0, floatCapacity = 0, wordCapacity = 0, wordRowCapacity = 0;
  };
  Storage storage_;
  // A byte per row: 1 once the row's floats hold it (converted at its first write).
  std::unique_ptr<std::uint8_t[]> ready_;
  std::size_t readyCapacity_ = 0;
  bool floats_ = false, written_ = false;
  static thread_local Storage spare_;
};

} // namespace Media
