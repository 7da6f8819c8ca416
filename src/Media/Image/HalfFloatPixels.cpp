#include "Media/Image/HalfFloatPixels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Media/Gpu/GpuThreadPool.h"
#include "Platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_HALF_SIMD 1
#endif

namespace Media {

float halfToFloat(std::uint16_t h)
{
  const std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1Fu;
  std::uint32_t mantissa = h & 0x3FFu;
  std::uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // A subnormal half is a normal float: shift the leading one into the hidden bit.
    std::uint32_t e = 113;
    while (!(mantissa & 0x400u)) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

namespace {

std::atomic<VectorWidth> gWidthLimit{VectorWidth::Avx512};

VectorWidth machineWidth()
{
#if defined(__x86_64__) || defined(__i386__)
  static const VectorWidth width = [] {
    const Platform::CpuFeatures& cpu = Platform::cpuFeatures();
    if (!cpu.avx2 || !cpu.f16c)
      return VectorWidth::Scalar;
    if (cpu.avx512f && cpu.avx512vl)
      return VectorWidth::Avx512;
    return VectorWidth::Avx2;
  }();
  return width;
#else
  return VectorWidth::Scalar;
#endif
}

} // namespace

VectorWidth vectorWidth() { return std::min(machineWidth(), gWidthLimit.load(std::memory_order_relaxed)); }

void limitVectorWidth(VectorWidth limit) { gWidthLimit.store(limit, std::memory_order_relaxed); }

namespace {

// As a render target stores a float in an 8-bit channel: clamped to [0, 1] (NaN as 0), then
// rounded to the nearest of the 255 steps (ties to even, which no 16-bit input reaches but 0.5).
std::uint8_t toUnorm8(float v)
{
  if (!(v > 0.0f))
    return 0;
  if (v >= 1.0f)
    return 255;
  return std::uint8_t(std::nearbyint(v * 255.0f));
}

// max and min as the vector instructions take them: the second operand when one is NaN.
float maxOf(float a, float b) { return a > b ? a : b; }
float minOf(float a, float b) { return a < b ? a : b; }

void convertRowScalar(const std::uint16_t* s, std::uint8_t* d, std::uint32_t width, HalfTo8 mode, Layout8 layout)
{
  const bool bgr = layout != Layout8::Rgba, packed = layout == Layout8::Bgr;
  for (std::uint32_t x = 0; x < width; ++x, s += 4, d += packed ? 3 : 4) {
    float c[4] = {halfToFloat(s[0]), halfToFloat(s[1]), halfToFloat(s[2]), halfToFloat(s[3])};
    switch (mode) {
    case HalfTo8::Clamp:
      break;
    case HalfTo8::ClampPremultiplied:
      for (float& v : c)
        v = minOf(c[3], maxOf(v, 0.0f));
      break;
    case HalfTo8::Straight:
      if (c[3] > 0.0f) {
        for (int i = 0; i < 3; ++i)
          c[i] = c[i] / c[3];
      } else {
        c[0] = c[1] = c[2] = c[3] = 0.0f;
      }
      break;
    case HalfTo8::Opaque:
      c[3] = 1.0f;
      break;
    }
    d[bgr ? 2 : 0] = toUnorm8(c[0]);
    d[1] = toUnorm8(c[1]);
    d[bgr ? 0 : 2] = toUnorm8(c[2]);
    if (!packed)
      d[3] = toUnorm8(c[3]);
  }
}

#ifdef TAVRIN2_HALF_SIMD
#define TAVRIN2_SIMD_TARGET __attribute__((target("avx2,f16c")))

// Two pixels in one 256-bit register (r0 g0 b0 a0 r1 g1 b1 a1, alphas in a) to eight integers
// 0..255: the operations of the scalar path, lane by lane.
template <HalfTo8 Mode>
TAVRIN2_SIMD_TARGET inline __m256i convertTwo(__m256 c, __m256 a)
{
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  constexpr int alphaLanes = 0x88; // lanes 3 and 7
  if constexpr (Mode == HalfTo8::ClampPremultiplied) {
    c = _mm256_min_ps(a, _mm256_max_ps(c, zero));
  } else if constexpr (Mode == HalfTo8::Straight) {
    const __m256 visible = _mm256_cmp_ps(a, zero, _CMP_GT_OQ);
    // c / 1 is c: pixels that are opaque or empty (most of a frame) skip the division.
    const __m256 partial = _mm256_andnot_ps(_mm256_cmp_ps(a, one, _CMP_EQ_OQ), visible);
    if (_mm256_movemask_ps(partial) != 0)
      c = _mm256_blend_ps(_mm256_div_ps(c, a), c, alphaLanes);
    c = _mm256_and_ps(c, visible);
  } else if constexpr (Mode == HalfTo8::Opaque) {
    c = _mm256_blend_ps(c, one, alphaLanes);
  }
  // max(c, 0) takes 0 for NaN (the second operand wins when one is NaN).
  c = _mm256_min_ps(_mm256_max_ps(c, zero), one);
  return _mm256_cvtps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)));
}

// The byte order of four converted pixels (R G B A each) in the layout. For Bgr the first twelve
// bytes are the pixels and the last four are left over: the next store overwrites them, so the
// vector loop stops while two pixels of the row (six bytes) are still to come.
TAVRIN2_SIMD_TARGET inline __m128i orderOf(Layout8 layout)
{
  switch (layout) {
  case Layout8::Rgba:
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  case Layout8::Bgra:
    return _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  case Layout8::Bgr:
    break;
  }
  return _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
}

// Pixels of the row the vector loop leaves to the scalar steps.
constexpr std::uint32_t vectorTail(bool packed) { return packed ? 2 : 0; }

template <HalfTo8 Mode, bool Packed>
TAVRIN2_SIMD_TARGET void convertRowSimd(const std::uint16_t* s, std::uint8_t* d, std::uint32_t width, Layout8 layout)
{
  const __m128i order = orderOf(layout);
  constexpr std::uint32_t step = Packed ? 12 : 16, tail = vectorTail(Packed);
  const __m256 one = _mm256_set1_ps(1.0f);
  // Four pixels of +0 in every channel (an empty part of a frame) give 0 in every mode but
  // Opaque, which gives alpha 255 (dropped in Bgr).
  const __m128i empty = Mode == HalfTo8::Opaque && !Packed ? _mm_set1_epi32(int(0xFF000000u)) : _mm_setzero_si128();
  std::uint32_t x = 0;
  for (; x + 4 + tail <= width; x += 4, s += 16, d += step) {
    const __m128i h01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i h23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i any = _mm_or_si128(h01, h23);
    if (_mm_testz_si128(any, any)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), empty);
      continue;
    }
    const __m256 c01 = _mm256_cvtph_ps(h01);
    const __m256 c23 = _mm256_cvtph_ps(h23);
    const __m256 a01 = _mm256_permute_ps(c01, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 a23 = _mm256_permute_ps(c23, _MM_SHUFFLE(3, 3, 3, 3));
    __m256i p01, p23;
    if (Mode == HalfTo8::Straight && _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(a01, one, _CMP_EQ_OQ),
                                                                      _mm256_cmp_ps(a23, one, _CMP_EQ_OQ))) == 0xFF) {
      // Four opaque pixels (most of an image): straight is premultiplied, clamped.
      p01 = convertTwo<HalfTo8::Clamp>(c01, a01);
      p23 = convertTwo<HalfTo8::Clamp>(c23, a23);
    } else {
      p01 = convertTwo<Mode>(c01, a01);
      p23 = convertTwo<Mode>(c23, a23);
    }
    const __m128i w01 = _mm_packus_epi32(_mm256_castsi256_si128(p01), _mm256_extracti128_si256(p01, 1));
    const __m128i w23 = _mm_packus_epi32(_mm256_castsi256_si128(p23), _mm256_extracti128_si256(p23, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(_mm_packus_epi16(w01, w23), order));
  }
  if (x < width)
    convertRowScalar(s, d, width - x, Mode, layout);
}

template <bool Packed>
TAVRIN2_SIMD_TARGET void convertRowSimd(const std::uint16_t* s, std::uint8_t* d, std::uint32_t width, HalfTo8 mode,
                                        Layout8 layout)
{
  switch (mode) {
  case HalfTo8::Clamp:
    return convertRowSimd<HalfTo8::Clamp, Packed>(s, d, width, layout);
  case HalfTo8::ClampPremultiplied:
    return convertRowSimd<HalfTo8::ClampPremultiplied, Packed>(s, d, width, layout);
  case HalfTo8::Straight:
    return convertRowSimd<HalfTo8::Straight, Packed>(s, d, width, layout);
  case HalfTo8::Opaque:
    return convertRowSimd<HalfTo8::Opaque, Packed>(s, d, width, layout);
  }
}

#define TAVRIN2_SIMD512_TARGET __attribute__((target("avx512f,avx512vl,avx2,f16c")))
// GCC 12 takes the 512-bit intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Four pixels in one 512-bit register: convertTwo's operations, lane by lane.
template <HalfTo8 Mode>
TAVRIN2_SIMD512_TARGET inline __m512i convertFour(__m512 c, __m512 a)
{
  const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  constexpr __mmask16 alphaLanes = 0x8888;
  if constexpr (Mode == HalfTo8::ClampPremultiplied) {
    c = _mm512_min_ps(a, _mm512_max_ps(c, zero));
  } else if constexpr (Mode == HalfTo8::Straight) {
    const __mmask16 visible = _mm512_cmp_ps_mask(a, zero, _CMP_GT_OQ);
    const __mmask16 partial = visible & ~_mm512_cmp_ps_mask(a, one, _CMP_EQ_OQ);
    if (partial)
      c = _mm512_mask_div_ps(c, __mmask16(~alphaLanes), c, a);
    c = _mm512_maskz_mov_ps(visible, c);
  } else if constexpr (Mode == HalfTo8::Opaque) {
    c = _mm512_mask_mov_ps(c, alphaLanes, one);
  }
  c = _mm512_min_ps(_mm512_max_ps(c, zero), one);
  return _mm512_cvtps_epi32(_mm512_mul_ps(c, _mm512_set1_ps(255.0f)));
}

template <HalfTo8 Mode, bool Packed>
TAVRIN2_SIMD512_TARGET void convertRowSimd512(const std::uint16_t* s, std::uint8_t* d, std::uint32_t width,
                                              Layout8 layout)
{
  const __m128i order = orderOf(layout);
  constexpr std::uint32_t step = Packed ? 12 : 16, tail = vectorTail(Packed);
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m128i empty = Mode == HalfTo8::Opaque && !Packed ? _mm_set1_epi32(int(0xFF000000u)) : _mm_setzero_si128();
  std::uint32_t x = 0;
  for (; x + 4 + tail <= width; x += 4, s += 16, d += step) {
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    if (_mm256_testz_si256(h, h)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), empty);
      continue;
    }
    const __m512 c = _mm512_cvtph_ps(h);
    const __m512 a = _mm512_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3));
    __m512i p;
    if (Mode == HalfTo8::Straight && _mm512_cmp_ps_mask(a, one, _CMP_EQ_OQ) == 0xFFFF)
      p = convertFour<HalfTo8::Clamp>(c, a); // four opaque pixels
    else
      p = convertFour<Mode>(c, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(_mm512_cvtusepi32_epi8(p), order));
  }
  if (x < width)
    convertRowScalar(s, d, width - x, Mode, layout);
}

template <bool Packed>
TAVRIN2_SIMD512_TARGET void convertRowSimd512(const std::uint16_t* s, std::uint8_t* d, std::uint32_t width,
                                              HalfTo8 mode, Layout8 layout)
{
  switch (mode) {
  case HalfTo8::Clamp:
    return convertRowSimd512<HalfTo8::Clamp, Packed>(s, d, width, layout);
  case HalfTo8::ClampPremultiplied:
    return convertRowSimd512<HalfTo8::ClampPremultiplied, Packed>(s, d, width, layout);
  case HalfTo8::Straight:
    return convertRowSimd512<HalfTo8::Straight, Packed>(s, d, width, layout);
  case HalfTo8::Opaque:
    return convertRowSimd512<HalfTo8::Opaque, Packed>(s, d, width, layout);
  }
}
#pragma GCC diagnostic pop
#endif

void convertRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                 std::ptrdiff_t destinationPitch, std::uint32_t width, std::uint32_t first, std::uint32_t last,
                 HalfTo8 mode, Layout8 layout)
{
  const VectorWidth vector = vectorWidth();
  const bool packed = layout == Layout8::Bgr;
  for (std::uint32_t y = first; y < last; ++y) {
    const auto* s = reinterpret_cast<const std::uint16_t*>(source + y * sourcePitch);
    std::uint8_t* d = destination + std::ptrdiff_t(y) * destinationPitch;
#ifdef TAVRIN2_HALF_SIMD
    if (vector == VectorWidth::Avx512) {
      (packed ? convertRowSimd512<true> : convertRowSimd512<false>)(s, d, width, mode, layout);
      continue;
    }
    if (vector == VectorWidth::Avx2) {
      (packed ? convertRowSimd<true> : convertRowSimd<false>)(s, d, width, mode, layout);
      continue;
    }
#endif
    convertRowScalar(s, d, width, mode, layout);
  }
}

Layout8 layoutOf(bool bgr) { return bgr ? Layout8::Bgra : Layout8::Rgba; }

} // namespace

void convertHalfRowsHere(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                         std::size_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode,
                         bool bgr)
{
  convertRows(source, sourcePitch, destination, std::ptrdiff_t(destinationPitch), width, 0, height, mode,
              layoutOf(bgr));
}

void convertHalfRowsHere(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                         std::ptrdiff_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode,
                         Layout8 layout)
{
  convertRows(source, sourcePitch, destination, destinationPitch, width, 0, height, mode, layout);
}

void convertHalfRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                     std::size_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode, bool bgr)
{
  GpuThreadPool& pool = GpuThreadPool::shared();
  const unsigned parts = unsigned(
      std::clamp<std::uint64_t>(std::uint64_t(width) * height / GpuThreadPool::kMinPartPixels, 1, pool.mostParts()));
  const auto rowOf = [&](unsigned part) { return std::uint32_t(std::uint64_t(height) * part / parts); };
  pool.run(parts, [&](unsigned part) {
    convertRows(source, sourcePitch, destination, std::ptrdiff_t(destinationPitch), width, rowOf(part), rowOf(part + 1),
                mode, layoutOf(bgr));
  });
}

} // namespace Media
