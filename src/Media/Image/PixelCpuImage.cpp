#include "Media/Image/PixelCpuImage.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_PIXEL_F16C 1
#endif

namespace Media {
namespace {

// Toward zero, as the texel store rounds (measured: a finite value past the largest half stores the
// largest half, not infinity); NaN stays a quiet NaN with the payload's high bits, as F16C keeps it.
std::uint16_t halfBits(float value)
{
  std::uint32_t x;
  std::memcpy(&x, &value, sizeof x);
  const std::uint32_t sign = (x >> 16) & 0x8000u;
  const std::uint32_t a = x & 0x7FFFFFFFu;
  if (a >= 0x7F800000u)
    return std::uint16_t(sign | 0x7C00u | (a > 0x7F800000u ? 0x200u | ((a >> 13) & 0x3FFu) : 0u));
  if (a >= 0x477FE000u) // 65504
    return std::uint16_t(sign | 0x7BFFu);
  if (a < 0x38800000u) {
    // A subnormal half: the whole steps of 2^-24 in the value.
    const std::uint32_t exponent = a >> 23;
    if (exponent < 102)
      return std::uint16_t(sign);
    return std::uint16_t(sign | ((0x800000u | (a & 0x7FFFFFu)) >> (126 - exponent)));
  }
  return std::uint16_t(sign | ((a - 0x38000000u) >> 13)); // the exponent rebiased (-112 << 23)
}

#ifdef TAVRIN2_PIXEL_F16C
#define TAVRIN2_F16C_TARGET __attribute__((target("avx,f16c")))

bool hasF16c() { return Platform::cpuFeatures().f16c && vectorWidth() != VectorWidth::Scalar; }

TAVRIN2_F16C_TARGET std::size_t toHalfSimd(const float* s, std::uint16_t* d, std::size_t count)
{
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm256_cvtps_ph(_mm256_loadu_ps(s + i), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  return i;
}

// Colour words (0x1RRGGBB, 0 for none) of count pixels into their 16-bit pixels: (RR, GG, BB) / 255
// in single precision and alpha 1, rounded as toHalf rounds; the words cleared. Returns the pixels
// done (steps of four). A byte times 1 / 255 rounds to the same 16-bit value as the byte / 255 for
// all 256 bytes, so the division is a product here. The mark byte 01 of a word becomes the alpha
// lane, which takes 1.
inline __m128i wordOrder() { return _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15); }

// Two pixels' shuffled words (the low 8 bytes) as 16-bit pixels.
__attribute__((target("avx2,f16c"))) inline __m128i wordPairToHalf(__m128i pair)
{
  const __m256 colour = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(pair)), _mm256_set1_ps(1.0f / 255.0f));
  return _mm256_cvtps_ph(_mm256_blend_ps(colour, _mm256_set1_ps(1.0f), 0x88), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

__attribute__((target("avx2,f16c"))) std::size_t wordsToHalfSimd(std::uint32_t* words, std::uint16_t* half,
                                                                 std::size_t count)
{
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* w = reinterpret_cast<__m128i*>(words + i);
    auto* h = reinterpret_cast<__m128i*>(half + i * 4);
    const __m128i four = _mm_loadu_si128(w);
    if (_mm_testz_si128(four, four))
      continue;
    const __m128i bytes = _mm_shuffle_epi8(four, wordOrder());
    const __m128i none = _mm_cmpeq_epi32(four, zero);
    _mm_storeu_si128(h, _mm_blendv_epi8(wordPairToHalf(bytes), _mm_loadu_si128(h), _mm_cvtepi32_epi64(none)));
    _mm_storeu_si128(h + 1, _mm_blendv_epi8(wordPairToHalf(_mm_srli_si128(bytes, 8)), _mm_loadu_si128(h + 1),
                                            _mm_cvtepi32_epi64(_mm_srli_si128(none, 8))));
    _mm_storeu_si128(w, zero);
  }
  return i;
}

// The same, four pixels a 512-bit step, the pixels without a word masked out of the store. (GCC 12
// takes the 512-bit intrinsics' undefined start values for uninitialised ones.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512vl,avx2,f16c"))) std::size_t
wordsToHalfSimd512(std::uint32_t* words, std::uint16_t* half, std::size_t count)
{
  const __m512 unit = _mm512_set1_ps(1.0f / 255.0f), one = _mm512_set1_ps(1.0f);
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* w = reinterpret_cast<__m128i*>(words + i);
    const __m128i four = _mm_loadu_si128(w);
    const __mmask8 some = _mm_test_epi32_mask(four, four);
    if (!some)
      continue;
    const __m512 colour =
        _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_shuffle_epi8(four, wordOrder()))), unit);
    _mm256_mask_storeu_epi64(
        half + i * 4, some,
        _mm512_cvtps_ph(_mm512_mask_mov_ps(colour, 0x8888, one), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    _mm_storeu_si128(w, zero);
  }
  return i;
}
#pragma GCC diagnostic pop

TAVRIN2_F16C_TARGET std::size_t toFloatSimd(const std::uint16_t* s, float* d, std::size_t count)
{
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8)
    _mm256_storeu_ps(d + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
  return i;
}
#endif

void toFloat(const std::uint16_t* s, float* d, std::size_t count)
{
  std::size_t i = 0;
#ifdef TAVRIN2_PIXEL_F16C
  if (hasF16c())
    i = toFloatSimd(s, d, count);
#endif
  for (; i < count; ++i)
    d[i] = halfToFloat(s[i]);
}

template <typename T>
void reserve(std::unique_ptr<T[]>& data, std::size_t& capacity, std::size_t count)
{
  if (capacity >= count)
    return;
  data.reset(new T[count]);
  capacity = count;
}

} // namespace

thread_local PixelCpuImage::Storage PixelCpuImage::spare_;

PixelCpuImage::~PixelCpuImage()
{
  dropWords();
  // Kept for the thread's next copy: fresh pages per run cost more than the read.
  if (storage_.halfCapacity >= spare_.halfCapacity && storage_.floatCapacity >= spare_.floatCapacity)
    spare_ = std::move(storage_);
}

float PixelCpuImage::roundToHalf(float value) { return halfToFloat(halfBits(value)); }

float PixelCpuImage::roundToNearestHalf(float value)
{
  std::uint32_t x;
  std::memcpy(&x, &value, sizeof x);
  const std::uint32_t sign = (x >> 16) & 0x8000u;
  const std::uint32_t a = x & 0x7FFFFFFFu;
  if (a >= 0x477FF000u) // 65520 and up round to infinity; left to the store
    return value;
  // The bits below the half's last place, and the half truncated (as halfBits truncates).
  std::uint32_t half, rest, tie;
  if (a < 0x38800000u) {
    const std::uint32_t exponent = a >> 23;
    if (exponent < 102) // below 2^-25: nearer to 0 than to the least subnormal
      return halfToFloat(std::uint16_t(sign));
    const std::uint32_t shift = 126 - exponent, mantissa = 0x800000u | (a & 0x7FFFFFu);
    half = mantissa >> shift;
    rest = mantissa & ((1u << shift) - 1);
    tie = 1u << (shift - 1);
  } else {
    half = (a - 0x38000000u) >> 13;
    rest = a & 0x1FFFu;
    tie = 0x1000u;
  }
  if (rest > tie || (rest == tie && (half & 1u)))
    ++half; // a carry out of the mantissa steps the exponent, as it should
  return halfToFloat(std::uint16_t(sign | half));
}

std::array<float, 4> PixelCpuImage::clearColour(std::uint32_t format, const float rgba[4])
{
  if (format != FORMAT_R16G16B16A16_FLOAT)
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  return {roundToNearestHalf(rgba[0]), roundToNearestHalf(rgba[1]), roundToNearestHalf(rgba[2]),
          roundToNearestHalf(rgba[3])};
}

void PixelCpuImage::toHalf(const float* source, std::uint16_t* destination, std::size_t count)
{
  std::size_t i = 0;
#ifdef TAVRIN2_PIXEL_F16C
  if (hasF16c())
    i = toHalfSimd(source, destination, count);
#endif
  for (; i < count; ++i)
    destination[i] = halfBits(source[i]);
}

bool PixelCpuImage::supports(const ResourceBuffer& image)
{
  return image.format() == FORMAT_R16G16B16A16_FLOAT && image.width() && image.height() && image.texture();
}

void PixelCpuImage::load(std::shared_ptr<ResourceBuffer> image)
{
  release();
  if (!image || !supports(*image))
    return;
  if (!storage_.half && spare_.half)
    storage_ = std::move(spare_);
  const std::uint32_t width = image->width(), height = image->height();
  reserve(storage_.half, storage_.halfCapacity, std::size_t(width) * height * 4);
  CpuAccessBuffer::readTexture(image->getUnorderedAccessView(), width, height, FORMAT_R16G16B16A16_FLOAT,
                               storage_.half.get(), width * 8);
  image_ = std::move(image);
  width_ = width;
  height_ = height;
}

float* PixelCpuImage::writable()
{
  if (!image_)
    return nullptr;
  if (!floats_) {
    // Rows are converted at their first write, while the writer's rows are still in the cache.
    reserve(storage_.floats, storage_.floatCapacity, std::size_t(width_) * height_ * 4);
    reserve(ready_, readyCapacity_, height_);
    std::memset(ready_.get(), 0, height_);
    const std::size_t pixels = std::size_t(width_) * height_;
    if (storage_.wordCapacity < pixels) {
      storage_.words.reset(new std::uint32_t[pixels]());
      storage_.wordCapacity = pixels;
    }
    if (storage_.wordRowCapacity < height_) {
      storage_.wordRows.reset(new std::uint64_t[height_]());
      storage_.wordRowCapacity = height_;
    }
    floats_ = true;
  }
  written_ = true;
  return storage_.floats.get();
}

float* PixelCpuImage::writeRow(std::uint32_t y)
{
  float* floats = writable();
  if (!floats || y >= height_)
    return nullptr;
  const std::size_t at = std::size_t(y) * width_ * 4;
  if (!ready_[y]) {
    applyWords(y);
    toFloat(storage_.half.get() + at, floats + at, std::size_t(width_) * 4);
    ready_[y] = 1;
  }
  return floats + at;
}

void PixelCpuImage::put(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend)
{
  if (!image_ || x < 0 || y < 0 || x >= std::int64_t(width_) || y >= std::int64_t(height_))
    return;
  if ((blend < 0 || blend > 3) && color[3] == 1.0f && !(floats_ && ready_[y])) {
    // An opaque store into a row not made float goes to the 16-bit pixel as the flush would store it.
    writable();
    if (storage_.wordRows[y])
      storage_.words[std::size_t(y) * width_ + std::size_t(x)] = 0;
    toHalf(color, storage_.half.get() + (std::size_t(y) * width_ + std::size_t(x)) * 4, 4);
    return;
  }
  float* p = writeRow(std::uint32_t(y)) + std::size_t(x) * 4;
  // The pass reads the stored texel and blends in single precision.
  const float rest = 1.0f - color[3];
  for (int i = 0; i < 4; ++i) {
    const float d = roundToHalf(p[i]), s = color[i];
    switch (blend) {
    case 0:
      p[i] = d * rest + s;
      break;
    case 1:
      p[i] = d + s;
      break;
    case 2:
      p[i] = d - s;
      break;
    case 3:
      p[i] = d * s;
      break;
    default:
      p[i] = s;
      break;
    }
  }
}

void PixelCpuImage::applyWords(std::uint32_t y)
{
  if (!storage_.wordRows[y])
    return;
  const std::size_t at = std::size_t(y) * width_;
  std::uint32_t* words = storage_.words.get() + at;
  std::uint16_t* half = storage_.half.get() + at * 4;
  std::size_t x = 0;
#ifdef TAVRIN2_PIXEL_F16C
  const VectorWidth vector = vectorWidth();
  if (vector == VectorWidth::Avx512)
    x = wordsToHalfSimd512(words, half, width_);
  else if (vector == VectorWidth::Avx2)
    x = wordsToHalfSimd(words, half, width_);
#endif
  for (; x < width_; ++x) {
    if (!words[x])
      continue;
    const float colour[4] = {float((words[x] >> 16) & 255) / 255.0f, float((words[x] >> 8) & 255) / 255.0f,
                             float(words[x] & 255) / 255.0f, 1.0f};
    toHalf(colour, half + x * 4, 4);
    words[x] = 0;
  }
  storage_.wordRows[y] = 0;
}

void PixelCpuImage::dropWords()
{
  if (!floats_)
    return;
  for (std::uint32_t y = 0; y < height_; ++y)
    if (storage_.wordRows[y]) {
      std::memset(storage_.words.get() + std::size_t(y) * width_, 0, std::size_t(width_) * 4);
      storage_.wordRows[y] = 0;
    }
}

void PixelCpuImage::fillHalf()
{
  if (!floats_)
    return;
  const std::size_t row = std::size_t(width_) * 4;
  for (std::uint32_t y = 0; y < height_; ++y) {
    if (ready_[y])
      toHalf(storage_.floats.get() + y * row, storage_.half.get() + y * row, row);
    else
      applyWords(y);
  }
}

void PixelCpuImage::straightInto(ImageBuffer& image)
{
  if (!image_ || image.width() != width_ || image.height() != height_)
    return;
  fillHalf();
  convertHalfRows(reinterpret_cast<const std::uint8_t*>(storage_.half.get()), std::size_t(width_) * 8, image.row(0),
                  image.pitch(), width_, height_, HalfTo8::Straight, image.format() == FORMAT_B8G8R8A8_UNORM);
}

void PixelCpuImage::flush()
{
  if (image_ && written_) {
    fillHalf();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(image_->getUnorderedAccessView(), 0, 0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA,
                        GL_HALF_FLOAT, storage_.half.get());
  }
  release();
}

void PixelCpuImage::release()
{
  dropWords();
  image_.reset();
  width_ = height_ = 0;
  floats_ = written_ = false;
}

} // namespace Media
