#pragma once
// CPU image: width, height, row pitch and a DXGI-numbered pixel format over 32-byte-aligned memory.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "System/AlignedBuffer.h"

namespace Media {

// The device-independent bitmap header that plug-ins exchange (40 bytes).
#pragma pack(push, 1)
struct BitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);

class ImageBuffer {
public:
  // Largest side accepted for an image; larger sizes are refused before anything is allocated.
  static constexpr std::uint32_t maxSide = 32768;

  explicit ImageBuffer(std::uint32_t format = 28) : format_(format) {}

  // Default pitch of a format: width x bytes per pixel rounded up to 32.
  static std::uint32_t getDefaultPitchSize(std::uint32_t format, std::uint32_t width);
  static std::uint32_t bytesPerPixel(std::uint32_t format);

  // Sets the size and (re)allocates height x pitch bytes; pitch 0 = the default pitch.
  void allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch = 0);
  // The same (default pitch) over new memory of zeros, taken without writing it: a writer that
  // sets few pixels of a large image faults in only the pages it writes.
  void allocateZeroed(std::uint32_t width, std::uint32_t height);

  // Sets the size and (re)allocates the bytes of the bitmap getBitmapInfoHeader describes (rows
  // bottom up, each padded to four bytes), which the image then holds as a writer stores them
  // (holdsBitmap): row() and pitch() do not apply to them, convertTo copies them.
  void allocateBitmap(std::uint32_t width, std::uint32_t height);
  bool holdsBitmap() const { return bitmap_; }

  BitmapInfoHeader getBitmapInfoHeader() const;
  void convertFrom(const BitmapInfoHeader& header, const void* pixels);
  void convertTo(const BitmapInfoHeader& header, void* pixels) const;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t pitch() const { return pitch_; }
  std::uint32_t format() const { return format_; }
  void setFormat(std::uint32_t format) { format_ = format; }
  std::uint8_t* data() { return pixels_.data; }
  const std::uint8_t* data() const { return pixels_.data; }
  std::uint8_t* row(std::uint32_t y) { return pixels_.data + std::size_t(y) * pitch_; }
  const std::uint8_t* row(std::uint32_t y) const { return pixels_.data + std::size_t(y) * pitch_; }
  std::size_t size() const { return pixels_.size; }
  std::size_t capacity() const { return pixels_.capacity; }

private:
  std::uint32_t width_ = 0, height_ = 0, pitch_ = 0, format_ = 28;
  bool bitmap_ = false;
  System::AlignedBuffer pixels_;
};

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height);

// An image for a caller that writes every pixel (its memory is not cleared): when its last holder
// lets it go its memory returns to a small list (at most 64 MB, nothing kept over 2 s) and is
// handed out again for an image of the same size, so that frames made one after another (an
// export's) reuse pages already mapped instead of faulting in fresh memory every frame.
std::shared_ptr<ImageBuffer> createRecycledImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height);
// The same holding the bytes of its bitmap (ImageBuffer::allocateBitmap).
std::shared_ptr<ImageBuffer> createRecycledBitmapBuffer(std::uint32_t format, std::uint32_t width,
                                                        std::uint32_t height);

// YUY2 packing of rows of 4-byte (Y, Cb, Cr, x) pixels: Y0 Cb0 Y1 Cr0 per pair; an odd last pixel
// repeats its own luma.
void packYuy2(const std::uint8_t* source, std::uint32_t sourcePitch, ImageBuffer& destination);

} // namespace Media
