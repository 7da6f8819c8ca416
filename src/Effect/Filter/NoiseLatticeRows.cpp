/*
 * Multiplies rows of half-float texels by an alpha made from several octaves of lattice noise, on
 * the CPU. The constructor works out what depends on the column alone: the cell and weight of
 * every x in each octave. For each row, apply has cellsOfRow blend the depth layers and two
 * neighbouring table rows into one line of cells per octave; an applyRow routine then blends along
 * that line, sums the octaves and scales the texels. The vector loops have to agree with the
 * scalar one, which also finishes the columns they leave over.
 */
#include "Effect/Filter/NoiseLatticeRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Media/Gpu/NoiseTexture.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/PixelCpuImage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIN2_NOISE_SIMD 1
#endif

namespace Effect {

namespace {

// Cells 256 on are cells 0 on again: a run of 32 from any cell is one load.
constexpr std::size_t kRowCells = 288;

// The smooth table's rows twice over (512 floats a row): a row read from any shift on is one run.
const std::vector<float>& wideTable()
{
  // Built once, on first use, and shared by all instances. Column 300 of a wide row repeats column
  // 44, so a run of 257 cells can start at any column up to 255 without wrapping.
  static const std::vector<float> wide = [] {
    const std::vector<float> cells = Media::NoiseTexture::smoothNoiseValues();
    std::vector<float> w(256 * 512);
    for (std::size_t j = 0; j < 256; ++j)
      for (std::size_t i = 0; i < 512; ++i)
        w[j * 512 + i] = cells[j * 256 + (i & 255)];
    return w;
  }();
  return wide;
}

// (1 - cos(pi f)) / 2 for f in [0, 1], as the lattice shaders weigh a cell.
float cellWeight(float f)
{
  // Uses (1 - cos(pi f)) / 2 = 0.5 + 0.5 sin(pi (f - 0.5)), with the sine as an odd polynomial in
  // t. Centring on 0.5 keeps t within -0.5 to 0.5, where so few terms are enough.
  const float t = f - 0.5f;
  const float t2 = t * t;
  const float s = t * (3.14159265f + t2 * (-5.16771278f + t2 * (2.55016404f + t2 * (-0.59926453f + t2 * 0.08214589f))));
  return 0.5f + 0.5f * s;
}

// The cell of a lattice coordinate's whole part, as the shaders take it (int(b) & 255); a part
// beyond 32 bits, which only a float with no fraction left reaches, is cell 0.
std::int32_t cellOf(float b) { return std::abs(b) < 2147483648.0f ? std::int32_t(std::int64_t(b) & 255) : 0; }

// Turns noise into a factor by strength. Up to level 1 it fades from no effect to the noise
// itself: n = 0.2 at level 0.5 gives 0.6. Above 1 it darkens the noise further: n = 0.2 at level
// 1.5 gives 0.1, and level 2 gives 0. Both branches give n at level 1, so there is no jump.
float alphaOf(float n, float level)
{
  n = std::clamp(n, 0.0f, 1.0f);
  return level > 1.0f ? (2.0f - level) * n : (n - 1.0f) * level + 1.0f;
}

} // namespace

struct NoiseLatticeRows::RowCells {
  // Each octave's cells mixed down the row (the depth layers, then the row's weight between the
  // table rows above and below it).
  float cells[kOctaves][kRowCells];
  // The two table rows of the depth-mixed table last used by each octave (-1: none yet).
  std::int32_t mixedRow[kOctaves];
  // Filled for cells 0 to 256 only; the wrapped tail that the wide loads need is added to cells
  // alone.
  float lower[kOctaves][kRowCells], upper[kOctaves][kRowCells];
};

NoiseLatticeRows::NoiseLatticeRows(const NoiseConstants& constants, std::uint32_t width)
    : k_(constants), width_(width), absolute_(constants.type == 1 || constants.type == 2)
{
  // The summed noise a becomes 0.5 + a for type 0, 1 - 2a for type 1 and 2a otherwise. Types 1 and
  // 2 sum absolute values, so a is never negative for them.
  shapeBase_ = k_.type == 0 ? 0.5f : k_.type == 1 ? 1.0f : 0.0f;
  shapeScale_ = k_.type == 0 ? 1.0f : k_.type == 1 ? -2.0f : 2.0f;
  // Both arrays hold one octave after another, width entries each, so a vector loop can load
  // neighbouring columns of one octave in one go.
  columnCells_.resize(std::size_t(kOctaves) * width);
  columnWeights_.resize(std::size_t(kOctaves) * width);
  for (std::uint32_t x = 0; x < width; ++x) {
    float q = float(x) * k_.cycle[0] + k_.offset[0];
    for (int o = 0; o < kOctaves; ++o) {
      const float b = std::floor(q);
      columnCells_[std::size_t(o) * width + x] = cellOf(b);
      columnWeights_[std::size_t(o) * width + x] = cellWeight(q - b);
      // Each octave has half the frequency of the one before; cellsOfRow has to step its row
      // coordinate the same way.
      q = q * 0.5f + k_.step[0];
    }
  }
  for (int o = 0; o < kOctaves; ++o) {
    // Tells whether every full group of 16 columns stays within 30 cells after its first, so that
    // a cell and its right neighbour fit in 32 loaded floats. The difference is taken modulo 256:
    // from cell 250 to cell 4 is 10, while one cell backwards is 255 and fails. A single failing
    // group sends the whole octave to the gathers. Leftover columns are not tested, as the scalar
    // loop takes them.
    spansFit_[o] = true;
    const std::int32_t* cells = &columnCells_[std::size_t(o) * width];
    for (std::uint32_t g = 0; g + 16 <= width; g += 16)
      for (std::uint32_t x = g; x < g + 16; ++x)
        if (((cells[x] - cells[g]) & 255) > 30)
          spansFit_[o] = false;
  }
  // Builds the table here, so that the first row drawn does not have to wait for it.
  wideTable();
}

void NoiseLatticeRows::cellsOfRow(RowCells& rc, std::uint32_t y) const
{
  const std::vector<float>& wide = wideTable();
  // Row r of octave o's depth-mixed table, cells 0 to 256.
  const auto mix = [&](int o, std::int32_t r, float* into) {
    // The layer shifts the table both down and across, and the next layer is 79 further each way.
    // s is used unmasked as the starting column, so it has to be 0 to 255: the read then ends at
    // column 511 at most.
    const std::int32_t s = k_.layers[o];
    const float wz = k_.depthWeights[o];
    const float* a = &wide[std::size_t((r + s) & 255) * 512 + std::size_t(s)];
    const float* b = &wide[std::size_t((r + s + 79) & 255) * 512 + std::size_t((s + 79) & 255)];
    for (std::size_t c = 0; c <= 256; ++c)
      into[c] = a[c] + (b[c] - a[c]) * wz;
  };
  float q = float(y) * k_.cycle[1] + k_.offset[1];
  for (int o = 0; o < kOctaves; ++o) {
    const float b = std::floor(q);
    const float w = cellWeight(q - b);
    const std::int32_t r = cellOf(b);
    // Neighbouring image rows often fall between the same two table rows, above all in the coarser
    // octaves, and then only the weight w changes.
    if (rc.mixedRow[o] != r) {
      // Going one table row down, say from 5 to 6 or from 255 to 0, the old upper row is the new
      // lower one and only one row is mixed. The test for >= 0 matters: -1 + 1 is 0, so without it
      // a first row at r = 0 would copy an upper row that was never filled.
      if (rc.mixedRow[o] >= 0 && ((rc.mixedRow[o] + 1) & 255) == r)
        std::memcpy(rc.lower[o], rc.upper[o], sizeof rc.lower[o]);
      else
        mix(o, r, rc.lower[o]);
      mix(o, (r + 1) & 255, rc.upper[o]);
      rc.mixedRow[o] = r;
    }
    const float* lo = rc.lower[o];
    const float* up = rc.upper[o];
    float* cells = rc.cells[o];
    for (std::size_t c = 0; c <= 256; ++c)
      cells[c] = lo[c] + (up[c] - lo[c]) * w;
    // Cell 256 already equals cell 0, so cells 257 to 287 repeat 1 to 31. A 32-float load from
    // cell 255 ends at 286, inside the array.
    std::memcpy(cells + 257, cells + 1, (kRowCells - 257) * sizeof(float));
    q = q * 0.5f + k_.step[1];
  }
}

// Does the columns from x0 to the end of the row: a whole row with 0, or the tail a vector loop
// has left.
void NoiseLatticeRows::applyRowScalar(std::uint16_t* texels, const RowCells& rc, std::uint32_t x0) const
{
  for (std::uint32_t x = x0; x < width_; ++x) {
    float a = 0;
    for (int o = 0; o < kOctaves; ++o) {
      const std::size_t i = std::size_t(o) * width_ + x;
      const float* cells = rc.cells[o] + columnCells_[i];
      const float v = cells[0] + (cells[1] - cells[0]) * columnWeights_[i];
      // Halving the sum before each addition gives the last, coarsest octave full weight and each
      // earlier one half the weight of the next.
      a = a * 0.5f + (absolute_ ? std::abs(v) : v);
    }
    const float alpha = alphaOf(((shapeBase_ + shapeScale_ * a) - k_.limit) * k_.limitRatio, k_.level);
    std::uint16_t* t = texels + std::size_t(x) * 4;
    float c[4];
    for (int i = 0; i < 4; ++i)
      c[i] = Media::halfToFloat(t[i]);
    // With keepAlpha only the three colour channels are scaled; otherwise the fourth is scaled
    // along with them.
    for (int i = 0; i < (k_.keepAlpha ? 3 : 4); ++i)
      c[i] *= alpha;
    Media::PixelCpuImage::toHalf(c, t, 4);
  }
}

#ifdef TAVRIN2_NOISE_SIMD
// No multiply and add fused into one step (which 512-bit vectors have): the vector loops give the
// plain loop's bits.
#define TAVRIN2_NOISE_UNFUSED optimize("fp-contract=off")

// Eight pixels at a time, for processors with AVX2 and F16C only; apply makes that choice. A width
// of 1923 leaves columns 1920 to 1922 to the scalar loop.
__attribute__((target("avx2,f16c"), TAVRIN2_NOISE_UNFUSED)) void
NoiseLatticeRows::applyRowVector(std::uint16_t* texels, const RowCells& rc) const
{
  const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 base = _mm256_set1_ps(shapeBase_), scale = _mm256_set1_ps(shapeScale_);
  const __m256 limit = _mm256_set1_ps(k_.limit), ratio = _mm256_set1_ps(k_.limitRatio);
  const __m256 level = _mm256_set1_ps(k_.level), two = _mm256_set1_ps(2.0f);
  const bool over = k_.level > 1.0f;
  // Each texel pair's factors: the first pixel's alpha in the low four lanes, the second's above.
  const __m256i pairs[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                            _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
  const int alphaLanes = k_.keepAlpha ? 0x88 : 0;
  std::uint32_t x = 0;
  for (; x + 8 <= width_; x += 8) {
    __m256 a = zero;
    for (int o = 0; o < kOctaves; ++o) {
      const std::size_t i = std::size_t(o) * width_ + x;
      const __m256i cell = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&columnCells_[i]));
      const __m256 w = _mm256_loadu_ps(&columnWeights_[i]);
      const __m256 c0 = _mm256_i32gather_ps(rc.cells[o], cell, 4);
      const __m256 c1 = _mm256_i32gather_ps(rc.cells[o] + 1, cell, 4);
      __m256 v = _mm256_add_ps(c0, _mm256_mul_ps(_mm256_sub_ps(c1, c0), w));
      if (absolute_)
        v = _mm256_and_ps(v, magnitude);
      a = _mm256_add_ps(_mm256_mul_ps(a, half), v);
    }
    __m256 n = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(base, _mm256_mul_ps(scale, a)), limit), ratio);
    n = _mm256_min_ps(_mm256_max_ps(n, zero), one);
    const __m256 alpha = over ? _mm256_mul_ps(_mm256_sub_ps(two, level), n)
                              : _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(n, one), level), one);
    std::uint16_t* t = texels + std::size_t(x) * 4;
    for (int p = 0; p < 4; ++p) {
      __m128i* at = reinterpret_cast<__m128i*>(t + p * 8);
      __m256 factor = _mm256_permutevar8x32_ps(alpha, pairs[p]);
      // The blend takes its lane mask as a compile-time constant, hence the branch and the
      // literal. Lanes 3 and 7 are the two pixels' alpha channels; a factor of 1 leaves them as
      // they are.
      if (alphaLanes)
        factor = _mm256_blend_ps(factor, one, 0x88);
      const __m256 c = _mm256_mul_ps(_mm256_cvtph_ps(_mm_loadu_si128(at)), factor);
      // Halves are cut toward zero here, and this has to match toHalf in the scalar loop, or the
      // tail of a row could differ in its last bits.
      _mm_storeu_si128(at, _mm256_cvtps_ph(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    }
  }
  applyRowScalar(texels, rc, x);
}

// The same steps for sixteen pixels at a time. Where spansFit_ allows, two plain loads and two
// permutes replace the pair of gathers.
__attribute__((target("avx512f,avx512vl,avx2,f16c"), TAVRIN2_NOISE_UNFUSED)) void
NoiseLatticeRows::applyRowVector512(std::uint16_t* texels, const RowCells& rc) const
{
  const __m512 half = _mm512_set1_ps(0.5f), zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF), cellMask = _mm512_set1_epi32(255);
  const __m512i next = _mm512_set1_epi32(1);
  const __m512 base = _mm512_set1_ps(shapeBase_), scale = _mm512_set1_ps(shapeScale_);
  const __m512 limit = _mm512_set1_ps(k_.limit), ratio = _mm512_set1_ps(k_.limitRatio);
  const __m512 level = _mm512_set1_ps(k_.level), two = _mm512_set1_ps(2.0f);
  const bool over = k_.level > 1.0f;
  // Each four texels' factors: pixel 4p + i's alpha in lanes 4i to 4i + 3.
  const __m512i quads[4] = {_mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
                            _mm512_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7),
                            _mm512_setr_epi32(8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11),
                            _mm512_setr_epi32(12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15)};
  const __mmask16 alphaLanes = k_.keepAlpha ? 0x8888 : 0;
  std::uint32_t x = 0;
  for (; x + 16 <= width_; x += 16) {
    __m512 a = zero;
    for (int o = 0; o < kOctaves; ++o) {
      const std::size_t i = std::size_t(o) * width_ + x;
      const float* cells = rc.cells[o];
      const __m512i cell = _mm512_loadu_si512(&columnCells_[i]);
      const __m512 w = _mm512_loadu_ps(&columnWeights_[i]);
      __m512 c0, c1;
      if (spansFit_[o]) {
        // The 16 columns' cells and their neighbours lie in the 32 from the first one's.
        const std::int32_t first = columnCells_[i];
        const __m512 low = _mm512_loadu_ps(cells + first), high = _mm512_loadu_ps(cells + first + 16);
        // Positions relative to the first cell, modulo 256: with first = 250, cell 4 becomes 10
        // and reads entry 260, the repeat of cell 4. The constructor's limit of 30 keeps at + 1
        // within 31, the last index the two-register permute can reach.
        const __m512i at = _mm512_and_si512(_mm512_sub_epi32(cell, _mm512_set1_epi32(first)), cellMask);
        c0 = _mm512_permutex2var_ps(low, at, high);
        c1 = _mm512_permutex2var_ps(low, _mm512_add_epi32(at, next), high);
      } else {
        c0 = _mm512_i32gather_ps(cell, cells, 4);
        c1 = _mm512_i32gather_ps(cell, cells + 1, 4);
      }
      __m512 v = _mm512_add_ps(c0, _mm512_mul_ps(_mm512_sub_ps(c1, c0), w));
      if (absolute_)
        v = _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), magnitude));
      a = _mm512_add_ps(_mm512_mul_ps(a, half), v);
    }
    __m512 n = _mm512_mul_ps(_mm512_sub_ps(_mm512_add_ps(base, _mm512_mul_ps(scale, a)), limit), ratio);
    n = _mm512_min_ps(_mm512_max_ps(n, zero), one);
    const __m512 alpha = over ? _mm512_mul_ps(_mm512_sub_ps(two, level), n)
                              : _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(n, one), level), one);
    std::uint16_t* t = texels + std::size_t(x) * 4;
    for (int p = 0; p < 4; ++p) {
      __m256i* at = reinterpret_cast<__m256i*>(t + p * 16);
      // Mask bits 3, 7, 11 and 15 put a factor of 1 on the four alpha channels when keepAlpha is
      // set; a mask of 0 changes nothing.
      const __m512 factor = _mm512_mask_blend_ps(alphaLanes, _mm512_permutexvar_ps(quads[p], alpha), one);
      const __m512 c = _mm512_mul_ps(_mm512_cvtph_ps(_mm256_loadu_si256(at)), factor);
      _mm256_storeu_si256(at, _mm512_cvtps_ph(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    }
  }
  applyRowScalar(texels, rc, x);
}
#else
// On other processors both vector entry points run the scalar loop over the whole row, so apply
// needs no conditional code.
void NoiseLatticeRows::applyRowVector(std::uint16_t* texels, const RowCells& rc) const
{
  applyRowScalar(texels, rc, 0);
}
void NoiseLatticeRows::applyRowVector512(std::uint16_t* texels, const RowCells& rc) const
{
  applyRowScalar(texels, rc, 0);
}
#endif

// texels points at row y itself, not at the top of the image; y only selects the noise. The row
// cache is local to the call, so an image can be done in separate bands with the same result.
void NoiseLatticeRows::apply(std::uint16_t* texels, std::uint32_t y, std::uint32_t rows) const
{
  RowCells rc;
  // Marks every octave as having no mixed rows. The rest of rc starts uninitialised, and
  // cellsOfRow relies on this mark to fill it before reading.
  std::fill(std::begin(rc.mixedRow), std::end(rc.mixedRow), -1);
  const Media::VectorWidth vectors = Media::vectorWidth();
  for (std::uint32_t r = 0; r < rows; ++r) {
    cellsOfRow(rc, y + r);
    std::uint16_t* row = texels + std::size_t(r) * width_ * 4;
    if (vectors == Media::VectorWidth::Avx512)
      applyRowVector512(row, rc);
    else if (vectors == Media::VectorWidth::Avx2)
      applyRowVector(row, rc);
    else
      applyRowScalar(row, rc, 0);
  }
}

} // namespace Effect
