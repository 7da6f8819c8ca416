#include "Media/Gpu/CpuQuadDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Media/Gpu/GpuThreadPool.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_QUAD_F16C 1
// Products and sums stay apart, as the rasterizer keeps them (no fused multiply-add).
#define TAVRIN2_QUAD_TARGET __attribute__((target("avx,f16c"), optimize("fp-contract=off")))
#endif

namespace Media {

namespace {

// The rasterizer's vertex grid: 1/256 pixel, positions taken relative to pixel centres.
constexpr std::int64_t kSubpixel = 256;

struct Edges {
  // Fixed-point vertices, the polygon turned so that inside is where every edge function is
  // positive.
  std::int64_t x[4], y[4];
  bool inclusive[4];
  bool empty = true;
};

std::int64_t snap(double v)
{
  const float f = (float(v) - 0.5f) * float(kSubpixel);
  return std::int64_t(std::lrint(f));
}

Edges edgesOf(const CpuQuad& q)
{
  Edges e;
  for (int k = 0; k < 4; ++k) {
    e.x[k] = snap(q.x[k]);
    e.y[k] = snap(q.y[k]);
  }
  std::int64_t area = 0;
  for (int k = 0; k < 4; ++k)
    area += e.x[k] * e.y[(k + 1) % 4] - e.x[(k + 1) % 4] * e.y[k];
  if (area == 0)
    return e;
  e.empty = false;
  if (area < 0) {
    std::swap(e.x[1], e.x[3]);
    std::swap(e.y[1], e.y[3]);
  }
  for (int k = 0; k < 4; ++k) {
    const std::int64_t dx = e.x[(k + 1) % 4] - e.x[k], dy = e.y[(k + 1) % 4] - e.y[k];
    // The inward normal (-dy, dx) with y down: an edge whose inside lies to its right or above
    // takes the pixel centres on it (the rasterizer's rule for a frame whose rows go down).
    const std::int64_t nx = -dy, ny = dx;
    e.inclusive[k] = nx > 0 || (nx == 0 && ny < 0);
  }
  return e;
}

// The columns [first, last) of row j the quad covers (first >= last: none).
void rowSpan(const Edges& e, std::int64_t j, std::int64_t& first, std::int64_t& last)
{
  // Each edge function is linear in the column: a bound on the columns where it passes.
  double lo = -1e18, hi = 1e18;
  const std::int64_t py = j * kSubpixel;
  for (int k = 0; k < 4; ++k) {
    const std::int64_t dx = e.x[(k + 1) % 4] - e.x[k], dy = e.y[(k + 1) % 4] - e.y[k];
    // E(i) = dx * (py - y) - dy * (i * 256 - x) = c - dy * 256 * i.
    const std::int64_t c = dx * (py - e.y[k]) + dy * e.x[k];
    const std::int64_t a = -dy * kSubpixel;
    const auto passes = [&](std::int64_t i) {
      const std::int64_t v = c + a * i;
      return v > 0 || (v == 0 && e.inclusive[k]);
    };
    if (a == 0) {
      if (!passes(0)) {
        first = last = 0;
        return;
      }
      continue;
    }
    // The crossing column, then the exact test on its neighbours.
    const double at = -double(c) / double(a);
    std::int64_t i = std::int64_t(std::floor(at)) - 1;
    if (a > 0) {
      while (!passes(i))
        ++i;
      while (passes(i - 1))
        --i;
      lo = std::max(lo, double(i));
    } else {
      while (passes(i + 1))
        ++i;
      while (!passes(i))
        --i;
      hi = std::min(hi, double(i + 1));
    }
  }
  first = std::int64_t(std::max(lo, -1e15));
  last = std::int64_t(std::min(hi, 1e15));
}

#ifdef TAVRIN2_QUAD_F16C
struct Sampler {
  const std::uint16_t* texels;
  std::size_t pitch;
  std::int32_t width, height;
  float fw, fh;
};

TAVRIN2_QUAD_TARGET inline __m128 texel(const Sampler& s, std::int32_t x, std::int32_t y)
{
  if (x < 0 || y < 0 || x >= s.width || y >= s.height)
    return _mm_setzero_ps();
  return _mm_cvtph_ps(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.texels + std::size_t(y) * s.pitch + std::size_t(x) * 4)));
}

TAVRIN2_QUAD_TARGET inline __m128 lerp(__m128 w, __m128 a, __m128 b)
{
  return _mm_add_ps(a, _mm_mul_ps(w, _mm_sub_ps(b, a)));
}

// One bilinear sample with a transparent border at normalised (u, v).
TAVRIN2_QUAD_TARGET inline __m128 sample(const Sampler& s, float u, float v)
{
  const float cu = u * s.fw - 0.5f, cv = v * s.fh - 0.5f;
  const float fu = std::floor(cu), fv = std::floor(cv);
  const auto x = std::int32_t(fu), y = std::int32_t(fv);
  const __m128 wx = _mm_set1_ps(cu - fu), wy = _mm_set1_ps(cv - fv);
  const __m128 top = lerp(wx, texel(s, x, y), texel(s, x + 1, y));
  const __m128 bottom = lerp(wx, texel(s, x, y + 1), texel(s, x + 1, y + 1));
  return lerp(wy, top, bottom);
}

struct Grid {
  int n = 0, m = 0;
  float ox[16], oy[16];
  float count = 1;
};

// uv of the pixel centres of a row: each block of 16 pixels from its first one's (worked in
// double), the rest in single steps from there, the same in every loop.
struct RowUv {
  double u, v; // at the centre of the row's pixel 0
  double dudx, dvdx;
  float du, dv; // per pixel, single
  float at(double base, double step, std::int64_t i) const { return float(base + step * double(i)); }
};
constexpr std::int64_t kBlock = 16;

// The blend of the source sample into the pixel: the shader's colour (mode 0: the sample at the
// opacity; mode 1, add: the pixel's colour at the sample's alpha added, none below an alpha of
// 0.001), then the target's blend (one, one minus the colour's alpha).
TAVRIN2_QUAD_TARGET inline void blendPixel(__m128 s, std::uint16_t* at, __m128 opacity, int mode)
{
  auto* p = reinterpret_cast<__m128i*>(at);
  const __m128 d = _mm_cvtph_ps(_mm_loadl_epi64(p));
  const __m128 sa = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
  __m128 c;
  if (mode == 1) {
    if (_mm_cvtss_f32(sa) < 0.001f)
      return;
    // (d.rgb * s.a + s.rgb, s.a) * opacity
    const __m128 rgb = _mm_add_ps(_mm_mul_ps(d, sa), s);
    c = _mm_mul_ps(_mm_blend_ps(rgb, s, 0x8), opacity);
  } else {
    c = _mm_mul_ps(s, opacity);
  }
  const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3)));
  const __m128 out = _mm_add_ps(c, _mm_mul_ps(d, keep));
  _mm_storel_epi64(p, _mm_cvtps_ph(out, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

TAVRIN2_QUAD_TARGET void drawSpanPlain(const RowUv& r, const Sampler& s, const Grid& g, float alpha, int mode,
                                       std::uint16_t* row, std::int64_t first, std::int64_t last)
{
  const __m128 opacity = _mm_set1_ps(alpha);
  for (std::int64_t b = first; b < last; b += kBlock) {
    const float ub = r.at(r.u, r.dudx, b), vb = r.at(r.v, r.dvdx, b);
    for (std::int64_t i = b; i < std::min(last, b + kBlock); ++i) {
      const float k = float(i - b);
      const float u = ub + k * r.du, v = vb + k * r.dv;
      __m128 c;
      if (g.n == 0) {
        c = sample(s, u, v);
      } else {
        c = _mm_setzero_ps();
        for (int y = 0; y < g.m; ++y)
          for (int x = 0; x < g.n; ++x)
            c = _mm_add_ps(c, sample(s, u + g.ox[x], v + g.oy[y]));
        c = _mm_div_ps(c, _mm_set1_ps(g.count));
      }
      blendPixel(c, row + std::size_t(i) * 4, opacity, mode);
    }
  }
}

// GCC 12 takes the 512-bit intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define TAVRIN2_QUAD_512 __attribute__((target("avx512f,avx512vl,avx,f16c"), optimize("fp-contract=off")))

// The sampling places of sixteen pixels (a block): the texel index of the top-left texel of each
// and its weights, the steps of sample() in every lane; `whole` marks those whose four texels lie
// in the image.
struct Places {
  alignas(64) std::int32_t index[16];
  alignas(64) std::int32_t x[16];
  alignas(64) std::int32_t y[16];
  alignas(64) float wx[16];
  alignas(64) float wy[16];
  std::uint32_t whole;
};

TAVRIN2_QUAD_512 inline void places16(const Sampler& s, __m512 u, __m512 v, Places& out)
{
  const __m512 cu = _mm512_sub_ps(_mm512_mul_ps(u, _mm512_set1_ps(s.fw)), _mm512_set1_ps(0.5f));
  const __m512 cv = _mm512_sub_ps(_mm512_mul_ps(v, _mm512_set1_ps(s.fh)), _mm512_set1_ps(0.5f));
  const __m512 fu = _mm512_roundscale_ps(cu, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512 fv = _mm512_roundscale_ps(cv, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  _mm512_store_ps(out.wx, _mm512_sub_ps(cu, fu));
  _mm512_store_ps(out.wy, _mm512_sub_ps(cv, fv));
  // Far outside the image the conversion gives INT_MIN, outside like any other miss.
  const __m512i x = _mm512_cvttps_epi32(fu), y = _mm512_cvttps_epi32(fv);
  // Both texels of a row in the image: 0 <= x < width - 1 (negative values are large unsigned).
  const __mmask16 inX = _mm512_cmplt_epu32_mask(x, _mm512_set1_epi32(s.width - 1));
  const __mmask16 inY = _mm512_cmplt_epu32_mask(y, _mm512_set1_epi32(s.height - 1));
  out.whole = inX & inY;
  _mm512_store_si512(out.x, x);
  _mm512_store_si512(out.y, y);
  _mm512_store_si512(out.index,
                     _mm512_add_epi32(_mm512_mullo_epi32(y, _mm512_set1_epi32(std::int32_t(s.pitch / 4))), x));
}

// The bilinear sample at a place: the two texels of each row in one load where both lie in the
// image.
TAVRIN2_QUAD_TARGET inline __m128 sampleAt(const Sampler& s, const Places& p, int k)
{
  const __m128 wx = _mm_set1_ps(p.wx[k]), wy = _mm_set1_ps(p.wy[k]);
  __m128 t00, t10, t01, t11;
  if ((p.whole >> k) & 1) {
    const std::uint16_t* at = s.texels + std::size_t(std::uint32_t(p.index[k])) * 4;
    const __m256 top = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    const __m256 bottom = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + s.pitch)));
    t00 = _mm256_castps256_ps128(top);
    t10 = _mm256_extractf128_ps(top, 1);
    t01 = _mm256_castps256_ps128(bottom);
    t11 = _mm256_extractf128_ps(bottom, 1);
  } else {
    const std::int32_t x = p.x[k], y = p.y[k];
    t00 = texel(s, x, y);
    t10 = texel(s, x + 1, y);
    t01 = texel(s, x, y + 1);
    t11 = texel(s, x + 1, y + 1);
  }
  const __m128 top = lerp(wx, t00, t10);
  const __m128 bottom = lerp(wx, t01, t11);
  return lerp(wy, top, bottom);
}

// Four pixels' bilinear samples (k0 .. k0 + 3 of the places, all four texels of each in the image)
// as one vector of four RGBA pixels: each row's two texels in one load, the same steps as
// sampleAt.
TAVRIN2_QUAD_512 inline __m512 sampleFour(const Sampler& s, const Places& p, int k0)
{
  const auto load = [&](int k, std::size_t row) {
    return _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(s.texels + std::size_t(std::uint32_t(p.index[k])) * 4 + row));
  };
  __m512i top = _mm512_castsi128_si512(load(k0, 0));
  top = _mm512_inserti32x4(top, load(k0 + 1, 0), 1);
  top = _mm512_inserti32x4(top, load(k0 + 2, 0), 2);
  top = _mm512_inserti32x4(top, load(k0 + 3, 0), 3);
  __m512i bottom = _mm512_castsi128_si512(load(k0, s.pitch));
  bottom = _mm512_inserti32x4(bottom, load(k0 + 1, s.pitch), 1);
  bottom = _mm512_inserti32x4(bottom, load(k0 + 2, s.pitch), 2);
  bottom = _mm512_inserti32x4(bottom, load(k0 + 3, s.pitch), 3);
  // Each 128-bit lane holds a pixel's left and right texels: the lefts and the rights of the four.
  const __m512i lefts = _mm512_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
  const __m512i rights = _mm512_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
  const __m512 t0 = _mm512_cvtph_ps(_mm512_castsi512_si256(top)),
               t1 = _mm512_cvtph_ps(_mm512_extracti64x4_epi64(top, 1));
  const __m512 b0 = _mm512_cvtph_ps(_mm512_castsi512_si256(bottom)),
               b1 = _mm512_cvtph_ps(_mm512_extracti64x4_epi64(bottom, 1));
  const __m512 t00 = _mm512_permutex2var_ps(t0, lefts, t1), t10 = _mm512_permutex2var_ps(t0, rights, t1);
  const __m512 t01 = _mm512_permutex2var_ps(b0, lefts, b1), t11 = _mm512_permutex2var_ps(b0, rights, b1);
  const __m512i spread =
      _mm512_add_epi32(_mm512_set1_epi32(k0), _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
  const __m512 wx = _mm512_permutexvar_ps(spread, _mm512_load_ps(p.wx));
  const __m512 wy = _mm512_permutexvar_ps(spread, _mm512_load_ps(p.wy));
  const __m512 upper = _mm512_add_ps(t00, _mm512_mul_ps(wx, _mm512_sub_ps(t10, t00)));
  const __m512 lower = _mm512_add_ps(t01, _mm512_mul_ps(wx, _mm512_sub_ps(t11, t01)));
  return _mm512_add_ps(upper, _mm512_mul_ps(wy, _mm512_sub_ps(lower, upper)));
}

// Four pixels of samples at once: sampleFour where all their texels lie in the image, else
// sampleAt one by one.
TAVRIN2_QUAD_512 inline __m512 samplesOfFour(const Sampler& s, const Places& p, int k0)
{
  if (((p.whole >> k0) & 0xF) == 0xF)
    return sampleFour(s, p, k0);
  __m512 four = _mm512_setzero_ps();
  four = _mm512_insertf32x4(four, sampleAt(s, p, k0), 0);
  four = _mm512_insertf32x4(four, sampleAt(s, p, k0 + 1), 1);
  four = _mm512_insertf32x4(four, sampleAt(s, p, k0 + 2), 2);
  return _mm512_insertf32x4(four, sampleAt(s, p, k0 + 3), 3);
}

TAVRIN2_QUAD_512 void drawSpan512(const RowUv& r, const Sampler& s, const Grid& g, float alpha, int mode,
                                  std::uint16_t* row, std::int64_t first, std::int64_t last)
{
  const __m512 steps = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512 opacity = _mm512_set1_ps(alpha), one = _mm512_set1_ps(1.0f);
  const __m512 count = _mm512_set1_ps(g.count), least = _mm512_set1_ps(0.001f);
  Places p;
  __m512 sum[4];
  for (std::int64_t b = first; b < last; b += kBlock) {
    const int n = int(std::min<std::int64_t>(kBlock, last - b));
    const int groups = (n + 3) / 4;
    const __m512 u = _mm512_add_ps(_mm512_set1_ps(r.at(r.u, r.dudx, b)), _mm512_mul_ps(steps, _mm512_set1_ps(r.du)));
    const __m512 v = _mm512_add_ps(_mm512_set1_ps(r.at(r.v, r.dvdx, b)), _mm512_mul_ps(steps, _mm512_set1_ps(r.dv)));
    if (g.n == 0) {
      places16(s, u, v, p);
      for (int q = 0; q < groups; ++q)
        sum[q] = samplesOfFour(s, p, 4 * q);
    } else {
      for (int q = 0; q < groups; ++q)
        sum[q] = _mm512_setzero_ps();
      for (int y = 0; y < g.m; ++y)
        for (int x = 0; x < g.n; ++x) {
          places16(s, _mm512_add_ps(u, _mm512_set1_ps(g.ox[x])), _mm512_add_ps(v, _mm512_set1_ps(g.oy[y])), p);
          for (int q = 0; q < groups; ++q)
            sum[q] = _mm512_add_ps(sum[q], samplesOfFour(s, p, 4 * q));
        }
      for (int q = 0; q < groups; ++q)
        sum[q] = _mm512_div_ps(sum[q], count);
    }
    // The blend of blendPixel, four pixels at a time.
    for (int q = 0; q < groups; ++q) {
      auto pixels = __mmask8(n - 4 * q >= 4 ? 0xF : (1u << (n - 4 * q)) - 1);
      void* at = row + std::size_t(b + 4 * q) * 4;
      const __m512 d = _mm512_cvtph_ps(_mm256_maskz_loadu_epi64(pixels, at));
      const __m512 sa = _mm512_permute_ps(sum[q], _MM_SHUFFLE(3, 3, 3, 3));
      __m512 c;
      if (mode == 1) {
        // Pixels whose sample's alpha is under 0.001 are left as they are.
        const __mmask16 faint = _mm512_cmp_ps_mask(sa, least, _CMP_LT_OQ) & 0x8888;
        pixels &= __mmask8(~(((faint >> 3) & 1) | ((faint >> 6) & 2) | ((faint >> 9) & 4) | ((faint >> 12) & 8)));
        const __m512 rgb = _mm512_add_ps(_mm512_mul_ps(d, sa), sum[q]);
        c = _mm512_mul_ps(_mm512_mask_blend_ps(0x8888, rgb, sum[q]), opacity);
      } else {
        c = _mm512_mul_ps(sum[q], opacity);
      }
      const __m512 keep = _mm512_sub_ps(one, _mm512_permute_ps(c, _MM_SHUFFLE(3, 3, 3, 3)));
      const __m512 out = _mm512_add_ps(c, _mm512_mul_ps(d, keep));
      _mm256_mask_storeu_epi64(at, pixels, _mm512_cvtps_ph(out, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    }
  }
}

#pragma GCC diagnostic pop

TAVRIN2_QUAD_TARGET void drawRows(const Edges& e, const CpuQuad& q, const Sampler& s, const Grid& g, float alpha,
                                  int mode, std::uint16_t* target, std::size_t pitch, std::int32_t x0, std::int32_t x1,
                                  std::int32_t r0, std::int32_t r1)
{
  // uv at a pixel centre: the inverse of p = p0 + u (p1 - p0) + v (p3 - p0).
  const double ax = q.x[1] - q.x[0], ay = q.y[1] - q.y[0], bx = q.x[3] - q.x[0], by = q.y[3] - q.y[0];
  const double det = ax * by - ay * bx;
  const bool wide = vectorWidth() == VectorWidth::Avx512;
  for (std::int32_t j = r0; j < r1; ++j) {
    std::int64_t first = 0, last = 0;
    rowSpan(e, j, first, last);
    first = std::max<std::int64_t>(first, x0);
    last = std::min<std::int64_t>(last, x1);
    if (first >= last)
      continue;
    const double py = j + 0.5 - q.y[0], px = 0.5 - q.x[0];
    RowUv r;
    r.u = (px * by - py * bx) / det;
    r.v = (ax * py - ay * px) / det;
    r.dudx = by / det;
    r.dvdx = -ay / det;
    r.du = float(r.dudx);
    r.dv = float(r.dvdx);
    std::uint16_t* row = target + std::size_t(j) * pitch;
    if (wide)
      drawSpan512(r, s, g, alpha, mode, row, first, last);
    else
      drawSpanPlain(r, s, g, alpha, mode, row, first, last);
  }
}
#endif

} // namespace

bool cpuQuadDrawAvailable()
{
#ifdef TAVRIN2_QUAD_F16C
  return Platform::cpuFeatures().f16c;
#else
  return false;
#endif
}

void drawQuadOnCpu(const CpuQuad& quad, const CpuQuadSource& source, const CpuQuadSampling& sampling, float alpha,
                   int mode, std::uint16_t* target, std::size_t pitch, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1)
{
#ifdef TAVRIN2_QUAD_F16C
  const Edges e = edgesOf(quad);
  if (e.empty || x1 <= x0 || y1 <= y0 || !source.texels || source.width == 0 || source.height == 0)
    return;
  const Sampler s{source.texels,       source.pitch,        std::int32_t(source.width), std::int32_t(source.height),
                  float(source.width), float(source.height)};
  Grid g;
  if (sampling.samplesX > 0 && sampling.samplesY > 0) {
    g.n = std::min(sampling.samplesX, 16);
    g.m = std::min(sampling.samplesY, 16);
    for (int a = 0; a < g.n; ++a)
      g.ox[a] = ((float(a) + 0.5f) / float(g.n) - 0.5f) * sampling.spreadX;
    for (int b = 0; b < g.m; ++b)
      g.oy[b] = ((float(b) + 0.5f) / float(g.m) - 0.5f) * sampling.spreadY;
    g.count = float(g.n * g.m);
  }
  // A part of at least this many pixels' samples: waking a helper costs more below it.
  constexpr std::uint64_t kPartSamples = 32 * 1024;
  const std::uint64_t work = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0) * std::uint64_t(g.n ? g.n * g.m : 1);
  GpuThreadPool& pool = GpuThreadPool::shared();
  const auto parts = unsigned(std::clamp<std::uint64_t>(
      std::min<std::uint64_t>(work / kPartSamples, std::uint64_t(y1 - y0)), 1, pool.mostParts()));
  const auto rowOf = [&](unsigned p) { return y0 + std::int32_t(std::int64_t(y1 - y0) * p / parts); };
  if (parts == 1) {
    drawRows(e, quad, s, g, alpha, mode, target, pitch, x0, x1, y0, y1);
    return;
  }
  pool.run(parts,
           [&](unsigned p) { drawRows(e, quad, s, g, alpha, mode, target, pitch, x0, x1, rowOf(p), rowOf(p + 1)); });
#else
  (void)quad, (void)source, (void)sampling, (void)alpha, (void)mode, (void)target, (void)pitch, (void)x0, (void)y0,
      (void)x1, (void)y1;
#endif
}

} // namespace Media
