/*
 * Holds pixels in a few numbered formats, sizes their memory and copies them to and from DIB
 * layouts. An image has rows padded to 32 bytes, while a bitmap has the DIB's own rows, padded to
 * 4 bytes; bitmap_ tells convertTo which one it has. The format comes first, then one of the
 * allocate methods, then the conversions, which take their size from the image and not from the
 * header. Recycled images come from a mutex-guarded list shared by the process and go back to it
 * through the deleter of their shared_ptr.
 */
#include "Media/Image/ImageBuffer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Media/Gpu/GpuError.h"
#include "Platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_PACK_SIMD 1
#endif

namespace Media {

namespace {
// The first character lands in the lowest byte: 'Y','U','Y','2' gives 0x32595559. The casts
// through uint8_t keep a negative char from spreading its sign into the higher bytes.
constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

[[noreturn]] void unsupported(const char* place, std::uint32_t format)
{
  char note[64];
  std::snprintf(note, sizeof note, "dxgi format = %d", int(format));
  throwGpuMessage(place, "image format not supported.", note);
}

// DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and give 16.
std::uint32_t dibRowBytes(std::uint32_t width, std::uint32_t bits) { return (width * (bits / 8) + 3) & ~3u; }
} // namespace

// Bytes a pixel takes in an image's memory, which can differ from its DIB size: format 88 takes 4
// here and 3 in a DIB, format 13 takes 8 and 6. The 0 for an unknown format is what
// getDefaultPitchSize turns into an exception.
std::uint32_t ImageBuffer::bytesPerPixel(std::uint32_t format)
{
  switch (format) {
  case 10:
  case 11:
  case 13:
    return 8;
  case 28:
  case 87:
  case 88:
    return 4;
  case 107:
    return 2;
  default:
    return 0;
  }
}

std::uint32_t ImageBuffer::getDefaultPitchSize(std::uint32_t format, std::uint32_t width)
{
  const std::uint32_t bpp = bytesPerPixel(format);
  if (!bpp)
    unsupported("Media::ImageBuffer::getDefaultPitchSize", format);
  // Rounded up to 32 bytes: 5 pixels of 4 bytes take 20 and give a pitch of 32.
  return (width * bpp + 31) & ~31u;
}

namespace {
// The bytes of height rows of the pitch (0: the format's default); sizes beyond the limits throw.
std::uint32_t checkedBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t& pitch)
{
  constexpr const char* place = "Media::ImageBuffer::allocate";
  if (width > ImageBuffer::maxSide || height > ImageBuffer::maxSide) {
    char note[96];
    std::snprintf(note, sizeof note, "image size = %u x %u", width, height);
    throwGpuMessage(place, "image size too large.", note);
  }
  // The pitch is a reference, so the default chosen here reaches the caller. Another pitch is
  // taken as it stands and has to cover a row.
  if (pitch == 0)
    pitch = ImageBuffer::getDefaultPitchSize(format, width);
  // Multiplied in 64 bits, so that a product past 32 bits is caught by the limit below instead of
  // wrapping to a small size.
  const std::uint64_t bytes = std::uint64_t(height) * pitch;
  if (bytes > 0xFFFFFFE0u) {
    char note[96];
    std::snprintf(note, sizeof note, "image size = %u x %u", width, height);
    throwGpuMessage(place, "image size too large.", note);
  }
  return std::uint32_t(bytes);
}
} // namespace

void ImageBuffer::allocate(std::uint32_t width, std::uint32_t height, std::uint32_t pitch)
{
  // The size is checked before anything changes, so an image whose new size is refused keeps its
  // old pixels and fields.
  pixels_.allocMemory(checkedBytes(format_, width, height, pitch));
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  bitmap_ = false;
}

void ImageBuffer::allocateZeroed(std::uint32_t width, std::uint32_t height)
{
  std::uint32_t pitch = 0;
  pixels_.allocZeroedMemory(checkedBytes(format_, width, height, pitch));
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  bitmap_ = false;
}

void ImageBuffer::allocateBitmap(std::uint32_t width, std::uint32_t height)
{
  // The checks and the size of allocate; the bitmap is never larger.
  allocate(width, height);
  // The header is built from the width and height that allocate has just set. A format without a
  // DIB form, such as 28, throws here.
  const BitmapInfoHeader h = getBitmapInfoHeader();
  pixels_.allocMemory(h.biSizeImage);
  pitch_ = dibRowBytes(width, h.biBitCount);
  // Set last because allocate resets it.
  bitmap_ = true;
}

BitmapInfoHeader ImageBuffer::getBitmapInfoHeader() const
{
  BitmapInfoHeader h;
  // Describes the DIB form of the image whether its memory is an image or a bitmap. The height is
  // positive, which for the RGB formats means bottom row first.
  h.biWidth = std::int32_t(width_);
  h.biHeight = std::int32_t(height_);
  switch (format_) {
  case 10:
    h.biBitCount = 64;
    h.biCompression = fourcc('H', 'F', '6', '4');
    break;
  case 11:
    h.biBitCount = 64;
    h.biCompression = fourcc('P', 'A', '6', '4');
    break;
  case 13:
    h.biBitCount = 48;
    h.biCompression = fourcc('Y', 'C', '4', '8');
    break;
  case 87:
    h.biBitCount = 32;
    h.biCompression = 0;
    break;
  case 88:
    h.biBitCount = 24;
    h.biCompression = 0;
    break;
  case 107:
    h.biBitCount = 16;
    h.biCompression = fourcc('Y', 'U', 'Y', '2');
    break;
  default:
    unsupported("Media::ImageBuffer::getBitmapInfoHeader", format_);
  }
  h.biSizeImage = dibRowBytes(width_, h.biBitCount) * height_;
  return h;
}

void ImageBuffer::convertFrom(const BitmapInfoHeader& header, const void* pixels)
{
  // Needs an allocated image, and at least height_ rows of rowBytes at pixels. Of the header only
  // the bit count and the sign of the height steer the copy.
  const auto* src = static_cast<const std::uint8_t*>(pixels);
  const std::uint32_t bits = header.biBitCount;
  const std::uint32_t rowBytes = dibRowBytes(width_, bits);
  // RGB DIBs are stored bottom row first unless the height is negative.
  const bool topDown = header.biHeight < 0;
  // With 4 rows stored bottom up, image row 0 is read from stored row 3.
  auto rgbRow = [&](std::uint32_t y) { return src + std::size_t(topDown ? y : height_ - 1 - y) * rowBytes; };
  // The formats other than RGB are read top down, whatever the sign of the height.
  if (bits == 16 && format_ == 107) {
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(row(y), src + std::size_t(y) * rowBytes, std::size_t(width_) * 2);
  } else if (bits == 24 && format_ == 88) {
    for (std::uint32_t y = 0; y < height_; ++y) {
      const std::uint8_t* s = rgbRow(y);
      std::uint8_t* d = row(y);
      for (std::uint32_t x = 0; x < width_; ++x) {
        d[4 * x] = s[3 * x];
        d[4 * x + 1] = s[3 * x + 1];
        d[4 * x + 2] = s[3 * x + 2];
        // The DIB has no fourth byte, so it is set to 0 rather than left with old memory.
        d[4 * x + 3] = 0;
      }
    }
  } else if (bits == 32 && format_ == 87) {
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(row(y), rgbRow(y), std::size_t(width_) * 4);
  } else if (bits == 48 && format_ == 13) {
    for (std::uint32_t y = 0; y < height_; ++y) {
      const std::uint8_t* s = src + std::size_t(y) * rowBytes;
      std::uint8_t* d = row(y);
      for (std::uint32_t x = 0; x < width_; ++x) {
        // Three 16-bit components are copied and the fourth, which the DIB lacks, is zeroed.
        std::memcpy(d + 8 * x, s + 6 * x, 6);
        d[8 * x + 6] = d[8 * x + 7] = 0;
      }
    }
  } else if (bits == 64 && (format_ == 10 || format_ == 11)) {
    // Rows of 8-byte pixels have no gaps when the width is a multiple of 4 at the default pitch,
    // so one copy does. A width of 5 has 40 bytes in a pitch of 64 and goes row by row. The DIB
    // side needs no padding, as 8 bytes a pixel already ends on a multiple of four.
    if (pitch_ == width_ * 8)
      std::memcpy(data(), src, std::size_t(width_) * 8 * height_);
    else
      for (std::uint32_t y = 0; y < height_; ++y)
        std::memcpy(row(y), src + std::size_t(y) * width_ * 8, std::size_t(width_) * 8);
  } else {
    // A pair of formats with no conversion is logged, not thrown, and the image is zeroed so that
    // earlier contents do not pass for the new picture.
    gpuLogWarn("Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=%d fcc=%04x", int(bits),
               unsigned(header.biCompression));
    if (pixels_.data)
      std::memset(pixels_.data, 0, pixels_.size);
  }
}

namespace {

// Pixels [first, width) of a row of four bytes a pixel stored three apart, with the fourth byte
// dropped: each store's fourth byte is overwritten by the next pixel; the last pixel of the row
// stores three, so nothing past the row is touched.
void packRow24(const std::uint8_t* s, std::uint8_t* d, std::uint32_t first, std::uint32_t width)
{
  std::uint32_t x = first;
  for (; x + 1 < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, s + 4 * x, 4);
    std::memcpy(d + 3 * x, &pixel, 4);
  }
  if (x < width)
    std::memcpy(d + 3 * x, s + 4 * x, 3);
}

#ifdef TAVRIN2_PACK_SIMD
// Sixteen pixels at a time: each group of four shuffled to twelve bytes, the four groups joined
// into three stores of sixteen. Returns the pixels done.
__attribute__((target("ssse3"))) std::uint32_t packRow24Simd(const std::uint8_t* s, std::uint8_t* d,
                                                             std::uint32_t width)
{
  // An index of -1 makes a zero byte, so the shifted groups below can be joined with a plain OR.
  const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  std::uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x)), drop);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 16)), drop);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 32)), drop);
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 48)), drop);
    // The 48 bytes are split as 12 of a and 4 of b, then 8 of b and 8 of c, then 4 of c and 12 of
    // e. Exactly 64 bytes are read and 48 written, so the loop stays inside the row.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x + 16),
                     _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x + 32),
                     _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
  }
  return x;
}

bool hasSsse3() { return Platform::cpuFeatures().ssse3; }
#endif

} // namespace

void ImageBuffer::convertTo(const BitmapInfoHeader& header, void* pixels) const
{
  // The destination needs room for height_ rows of rowBytes. RGB rows are written bottom up even
  // if the header's height is negative, row padding is left unwritten, and a pair of formats with
  // no conversion leaves the destination untouched.
  auto* dst = static_cast<std::uint8_t*>(pixels);
  const std::uint32_t bits = header.biBitCount;
  const std::uint32_t rowBytes = dibRowBytes(width_, bits);
  // A bitmap already has the DIB's row size and is copied without flipping, so whoever fills it
  // must write the rows in DIB order. Another bit count copies nothing.
  if (bitmap_) {
    if (getBitmapInfoHeader().biBitCount == bits)
      std::memcpy(dst, data(), pixels_.size);
  } else if (bits == 16 && format_ == 107) {
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(dst + std::size_t(y) * rowBytes, row(y), std::size_t(width_) * 2);
  } else if (bits == 24 && format_ == 88) {
    for (std::uint32_t y = 0; y < height_; ++y) {
      std::uint8_t* d = dst + std::size_t(height_ - 1 - y) * rowBytes;
      const std::uint8_t* s = row(y);
      // Where packRow24 takes over: 0 without SSSE3, otherwise the pixels already packed. A width
      // of 35 leaves it the last 3.
      std::uint32_t first = 0;
#ifdef TAVRIN2_PACK_SIMD
      if (hasSsse3())
        first = packRow24Simd(s, d, width_);
#endif
      packRow24(s, d, first, width_);
    }
  } else if (bits == 32 && format_ == 87) {
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(dst + std::size_t(height_ - 1 - y) * rowBytes, row(y), std::size_t(width_) * 4);
  } else if (bits == 48 && format_ == 13) {
    for (std::uint32_t y = 0; y < height_; ++y)
      for (std::uint32_t x = 0; x < width_; ++x)
        std::memcpy(dst + std::size_t(y) * rowBytes + 6 * x, row(y) + 8 * x, 6);
  } else if (bits == 64 && (format_ == 10 || format_ == 11)) {
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(dst + std::size_t(y) * width_ * 8, row(y), std::size_t(width_) * 8);
  }
}

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
  auto image = std::make_shared<ImageBuffer>(format);
  image->allocate(width, height);
  return image;
}

namespace {

// The memory of recycled images that nobody holds, newest last. Never destroyed: an image may be
// let go after the statics are gone.
struct RecycledImages {
  // Room for eight images of 1920 x 1080 at 4 bytes a pixel (8294400 bytes each), but not for a
  // ninth.
  static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;
  // Checked only when an image is given back or asked for, so memory can stay longer while neither
  // happens.
  static constexpr std::chrono::seconds kMaxAge{2};
  struct Entry {
    std::unique_ptr<ImageBuffer> image;
    std::chrono::steady_clock::time_point since;
  };
  std::mutex mutex;
  std::vector<Entry> free;

  static RecycledImages& get()
  {
    static RecycledImages* list = new RecycledImages;
    return *list;
  }
  // Moves the entries kept too long to `dropped` (freed by the caller, outside the lock).
  void prune(std::chrono::steady_clock::time_point now, std::vector<Entry>& dropped)
  {
    // The caller holds the mutex. Both lists keep their order, so the newest entry stays last, as
    // recycledImage's search expects.
    std::vector<Entry> kept;
    for (Entry& e : free)
      (now - e.since > kMaxAge ? dropped : kept).push_back(std::move(e));
    free.swap(kept);
  }
};

void giveBack(ImageBuffer* image)
{
  // Owned from the start, so an image that does not fit in the list is freed on return. owned and
  // dropped are declared before the lock and therefore destroyed after it is released, which keeps
  // the freeing outside the mutex.
  std::unique_ptr<ImageBuffer> owned(image);
  RecycledImages& list = RecycledImages::get();
  const auto now = std::chrono::steady_clock::now();
  std::vector<RecycledImages::Entry> dropped;
  std::lock_guard lock(list.mutex);
  list.prune(now, dropped);
  // The incoming image counts too. When the list is full it is the one let go, and the older
  // entries stay until their age removes them.
  std::size_t bytes = owned->capacity();
  for (const RecycledImages::Entry& e : list.free)
    bytes += e.image->capacity();
  if (bytes <= RecycledImages::kMaxBytes)
    list.free.push_back({std::move(owned), now});
}

// The memory of a recycled image is matched by its capacity: an image and a bitmap of a size both
// take the image's bytes (allocate's), the bitmap using fewer of them.
std::shared_ptr<ImageBuffer> recycledImage(std::uint32_t format, std::uint32_t width, std::uint32_t height, bool bitmap)
{
  // Worked out before the lock; an unsupported format throws here. The 64-bit value cannot wrap
  // into a false match, and allocate checks the limits later.
  const std::uint64_t bytes = std::uint64_t(height) * ImageBuffer::getDefaultPitchSize(format, width);
  RecycledImages& list = RecycledImages::get();
  std::unique_ptr<ImageBuffer> image;
  std::vector<RecycledImages::Entry> dropped;
  {
    std::lock_guard lock(list.mutex);
    list.prune(std::chrono::steady_clock::now(), dropped);
    // Searched from the newest entry back, and only an exact capacity matches.
    for (auto e = list.free.rbegin(); e != list.free.rend(); ++e)
      if (e->image->capacity() == bytes) {
        image = std::move(e->image);
        // base() of a reverse iterator points one element further on, so the step with next is
        // what makes it this entry. The emptied entry must go, as giveBack reads the image of each
        // one left. Erasing invalidates e, hence the break.
        list.free.erase(std::next(e).base());
        break;
      }
  }
  if (!image)
    image = std::make_unique<ImageBuffer>(format);
  // Must come before the allocation, since pitch, size and bitmap header all follow from the
  // format, and equal capacity does not mean equal format.
  image->setFormat(format);
  if (bitmap)
    image->allocateBitmap(width, height);
  else
    image->allocate(width, height);
  // With giveBack as the deleter, the last holder to let go returns the image to the list. If the
  // allocation above throws, the unique_ptr frees the image instead.
  return std::shared_ptr<ImageBuffer>(image.release(), giveBack);
}

} // namespace

std::shared_ptr<ImageBuffer> createRecycledImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
  return recycledImage(format, width, height, false);
}

std::shared_ptr<ImageBuffer> createRecycledBitmapBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
  return recycledImage(format, width, height, true);
}

void packYuy2(const std::uint8_t* source, std::uint32_t sourcePitch, ImageBuffer& destination)
{
  // Each pair of 4-byte source pixels becomes the four bytes Y0 U Y1 V, with U and V from the left
  // pixel and those of the right one dropped: (10, 20, 30) and (40, 50, 60) give 10 20 40 30.
  const std::uint32_t w = destination.width();
  for (std::uint32_t y = 0; y < destination.height(); ++y) {
    const std::uint8_t* s = source + std::size_t(y) * sourcePitch;
    std::uint8_t* d = destination.row(y);
    for (std::uint32_t x = 0; x < w; x += 2) {
      const std::uint8_t* p0 = s + 4 * x;
      // The last pixel of an odd width has no partner, so its own Y is repeated.
      const std::uint8_t y1 = x + 1 < w ? s[4 * (x + 1)] : p0[0];
      d[2 * x] = p0[0];
      d[2 * x + 1] = p0[1];
      // For an odd width the second half of the last pair lies past the width, so it is written
      // only if the pitch has room: with a width of 3 it fills bytes 6 and 7.
      if (x + 1 < w) {
        d[2 * x + 2] = y1;
        d[2 * x + 3] = p0[2];
      } else if (2 * x + 3 < destination.pitch()) {
        d[2 * x + 2] = y1;
        d[2 * x + 3] = p0[2];
      }
    }
  }
}

} // namespace Media
