// モザイク, ノイズ and ノイズ除去 on small images: block means, the noise against a CPU evaluation
// of its lattice noise, and the neighbour pull of the noise reduction.
#include <cmath>
#include <string>

#include "Effect/Filter/ProcessFilters.h"
#include "Effect/Filter/ShakeRandom.h"
#include "Effect/Item/EffectItemInteger.h"
#include "FilterTestSupport.h"
#include "Media/Gpu/NoiseTexture.h"
#include "Media/Image/HalfFloatPixels.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {

// Red carries x, green y: every pixel distinct.
Image ramp(int w, int h)
{
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.at(x, y) = {x / 16.0f, y / 16.0f, 0, 1};
  return image;
}

// Mean of the ramp over the given columns and rows.
Pixel mean(const std::vector<int>& columns, const std::vector<int>& rows)
{
  float r = 0, g = 0;
  for (int x : columns)
    r += x / 16.0f;
  for (int y : rows)
    g += y / 16.0f;
  return {r / float(columns.size()), g / float(rows.size()), 0, 1};
}

} // namespace

TEST_F(FilterFixture, MosaicTakesTheMeanOfCentredBlocks)
{
  auto mosaic = make<Effect::MosaicFilter>(L"モザイク");
  // 7 x 5 in blocks of 2: (7 mod 4) / 2 = 1 column and no row left over before the first block,
  // and the blocks at the sides are clamped to the image.
  set(mosaic->size, 2);
  const Image out = run(*mosaic, ramp(7, 5));
  ASSERT_EQ(out.width, 7);
  ASSERT_EQ(out.height, 5);
  const std::vector<std::vector<int>> columns = {{0}, {1, 2}, {1, 2}, {3, 4}, {3, 4}, {5, 6}, {5, 6}};
  const std::vector<std::vector<int>> rows = {{0, 1}, {0, 1}, {2, 3}, {2, 3}, {4}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_TRUE(near(out.at(x, y), mean(columns[std::size_t(x)], rows[std::size_t(y)]), 2e-3f)) << x << "," << y;

  // A block larger than the image is one mean of the whole, clamped rows and columns included.
  set(mosaic->size, 12);
  const Image whole = run(*mosaic, ramp(5, 3));
  // (5 mod 24) / 2 = 2: the block spans columns -10 .. 1 and rows -11 .. 0, clamped.
  std::vector<int> cols(10, 0), rowsAll(11, 0);
  cols.push_back(0);
  cols.push_back(1);
  rowsAll.push_back(0);
  EXPECT_TRUE(near(whole.at(0, 0), mean(cols, rowsAll), 2e-3f));

  // Size 1 is no mosaic: the same image comes back.
  set(mosaic->size, 1);
  auto c = FilterTest::contextAtStart(scene.get());
  auto in = FilterTest::upload(ramp(3, 3));
  EXPECT_EQ(mosaic->filterVideo(in, c), in);
}

TEST_F(FilterFixture, MosaicRowCopiesAndOnePassMeansGiveWhatThePassesGiveAtEveryPixel)
{
  auto mosaic = make<Effect::MosaicFilter>(L"モザイク");
  // Odd and even sides, left-over rows on both sides, blocks taller than the image, one-row blocks
  // at the edges, and sizes where a block row needs a partial last copy; the last two hold values
  // with every mantissa bit in use, so a column mean rounded unlike the box pass's image shows.
  const struct {
    int w, h, n;
    bool fine;
  } cases[] = {{7, 5, 2, false},   {5, 3, 12, false},   {37, 23, 3, false},   {40, 30, 4, false},
               {19, 41, 7, false}, {16, 16, 16, false}, {250, 131, 12, true}, {61, 47, 5, true}};
  for (const auto& k : cases) {
    Image source(k.w, k.h);
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) {
        const float v =
            k.fine ? float((x * 2654435761u + y * 40503u) % 65521u) / 65521.0f : float((x * 7 + y * 13) % 11) / 10.0f;
        // The fine cases also take negative values and ones below the half floats' normal range.
        source.at(x, y) = k.fine ? Pixel{v, 2 * v - 1, v * 1e-5f, (x + y) % 3 ? v * 3e-7f : 4 * v}
                                 : Pixel{v, 1 - v, x / 64.0f, y / 64.0f};
      }
    set(mosaic->size, k.n);
    const Image onePass = run(*mosaic, source);
    Effect::MosaicFilter::setOnePassMeans(false);
    const Image copied = run(*mosaic, source);
    Effect::MosaicFilter::setRowCopies(false);
    const Image drawn = run(*mosaic, source);
    Effect::MosaicFilter::setRowCopies(true);
    Effect::MosaicFilter::setOnePassMeans(true);
    ASSERT_EQ(onePass.width, k.w);
    ASSERT_EQ(onePass.height, k.h);
    EXPECT_EQ(FilterTest::maxDifference(copied, drawn), 0.0f) << k.w << "x" << k.h << " size " << k.n;
    EXPECT_EQ(FilterTest::maxDifference(onePass, drawn), 0.0f) << k.w << "x" << k.h << " size " << k.n;
  }
}

namespace {

// The noise filter's coverage at a pixel, from its lattice noise over the smooth table.
struct NoiseModel {
  std::vector<float> table = Media::NoiseTexture::smoothNoiseValues();
  float cell(long i, long j) const { return table[std::size_t((j & 255) * 256 + (i & 255))]; }
  double value(double x, double y, double z) const
  {
    const double bx = std::floor(x), by = std::floor(y), bz = std::floor(z);
    const auto w = [](double f) { return (1 - std::cos(M_PI * f)) / 2; };
    const double wx = w(x - bx), wy = w(y - by), wz = w(z - bz);
    double layer[2];
    for (int l = 0; l < 2; ++l) {
      const long s = 79 * (long(bz) + l), i = long(bx) + s, j = long(by) + s;
      const double a = cell(i, j) + (cell(i + 1, j) - cell(i, j)) * wx;
      const double b = cell(i, j + 1) + (cell(i + 1, j + 1) - cell(i, j + 1)) * wx;
      layer[l] = a + (b - a) * wy;
    }
    return layer[0] + (layer[1] - layer[0]) * wz;
  }
  // Type 0 or 2 at pixel (px, py) of a w x h image, the seed and period 1, at the depth z
  // (変化速度 x seconds x 3) and no movement.
  double coverage(int type, int px, int py, int w, int h, std::int32_t seed, double strength, double z = 0) const
  {
    const std::uint64_t u = Effect::ShakeRandom::hash(Effect::ShakeRandom::seed(seed), 0);
    const std::uint64_t r1 = Effect::ShakeRandom::next(u), r2 = Effect::ShakeRandom::next(r1);
    double qx = px + 256.0 * Effect::ShakeRandom::fraction(r1) - w / 2.0;
    double qy = py + 256.0 * Effect::ShakeRandom::fraction(r2) - h / 2.0, qz = z;
    double a = 0;
    for (int o = 0; o < 6; ++o) {
      const double v = value(qx, qy, qz);
      a = a * 0.5 + (type == 2 ? std::abs(v) : v);
      qx = qx * 0.5 + 0.02734375;
      qy = qy * 0.5 + 0.06640625;
      qz = qz * 0.5 + 0.12109375;
    }
    const double n = std::clamp(type == 0 ? a + 0.5 : 2 * a, 0.0, 1.0);
    return strength > 1 ? (2 - strength) * n : (n - 1) * strength + 1;
  }
};

// ノイズ's shaping and periods.
struct NoiseShape {
  int type, composition;
  double strength, threshold, cycleX, cycleY;
  // `set` sets a number item at every section point (the fixture's).
  void applyTo(Effect::NoiseFilter& noise, void (*set)(Effect::EffectItemNumber&, double)) const
  {
    noise.kind.value = type;
    noise.composition.value = composition;
    set(noise.strength, strength);
    set(noise.threshold, threshold);
    set(noise.cycleX, cycleX);
    set(noise.cycleY, cycleY);
  }
};

// The lattice types on their passes on every driver while it lives.
struct PassesOnly {
  PassesOnly() { Effect::NoiseFilter::setCpuRows(false); }
  ~PassesOnly() { Effect::NoiseFilter::setCpuRows(true); }
};

} // namespace

TEST_F(FilterFixture, NoiseMultipliesByItsLatticeNoise)
{
  const NoiseModel model;
  auto noise = make<Effect::NoiseFilter>(L"ノイズ");
  const Image white(9, 7, {1, 1, 1, 1});
  const struct {
    int type, composition;
    double strength;
    std::int32_t seed;
  } cases[] = {{0, 0, 100, 0}, {0, 1, 100, 0}, {2, 0, 50, 7}, {0, 0, 150, -3}};
  for (const auto& k : cases) {
    noise->kind.value = k.type;
    noise->composition.value = k.composition;
    noise->seed.value = k.seed;
    set(noise->strength, k.strength);
    const Image out = run(*noise, white);
    ASSERT_EQ(out.width, 9);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const float a = float(model.coverage(k.type, x, y, 9, 7, k.seed, k.strength / 100));
        const Pixel expected = k.composition == 0 ? Pixel{a, a, a, a} : Pixel{a, a, a, 1};
        ASSERT_TRUE(near(out.at(x, y), expected, 3e-3f)) << k.type << " " << k.strength << " at " << x << "," << y;
      }
  }
  // Later in the object the lattice moves in depth (変化速度 10 at 1.5 s: z = 45); the colour-only
  // mode keeps a half-transparent pixel's alpha.
  {
    set(noise->changeSpeed, 10);
    set(noise->strength, 100);
    noise->kind.value = 2;
    noise->composition.value = 1;
    noise->seed.value = 3;
    auto c = FilterTest::contextAtStart(scene.get());
    c.time = 45;
    const Pixel tint{0.5f, 0.25f, 0.125f, 0.5f};
    auto out = noise->filterVideo(FilterTest::upload(Image(9, 7, tint)), c);
    ASSERT_TRUE(out);
    const Image moved = FilterTest::download(*out);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const float a = float(model.coverage(2, x, y, 9, 7, 3, 1, 45 * 10.0 / 30 * 3));
        ASSERT_TRUE(near(moved.at(x, y), {0.5f * a, 0.25f * a, 0.125f * a, 0.5f}, 3e-3f)) << x << "," << y;
      }
    set(noise->changeSpeed, 0);
  }
  // The same seed draws the same picture, another seed another one.
  noise->kind.value = 0;
  noise->composition.value = 0;
  set(noise->strength, 100);
  noise->seed.value = 5;
  const Image first = run(*noise, white), again = run(*noise, white);
  noise->seed.value = 6;
  const Image other = run(*noise, white);
  EXPECT_EQ(FilterTest::maxDifference(first, again), 0.0f);
  EXPECT_GT(FilterTest::maxDifference(first, other), 0.05f);
}

TEST_F(FilterFixture, NoiseInPlaceGivesWhatTheTexturePassGives)
{
  if (!GpuTest::service().framebufferFetch)
    GTEST_SKIP() << "no framebuffer fetch";
  const PassesOnly passes;
  auto noise = make<Effect::NoiseFilter>(L"ノイズ");
  // A coloured, partly transparent image on a side that fills no tile, moving in depth, under the
  // three lattice shapings, both compositions and a threshold.
  Image source(37, 19);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 37; ++x) {
      const float v = float((x * 2654435761u + y * 40503u) % 65521u) / 65521.0f;
      source.at(x, y) = Pixel{v * v, v * 0.5f, v * 1e-5f, v};
    }
  set(noise->changeSpeed, 10);
  set(noise->speedX, 10);
  const struct {
    int type, composition;
    double strength, threshold;
  } cases[] = {{0, 0, 100, 0}, {1, 1, 60, 30}, {2, 0, 150, 10}};
  for (const auto& k : cases) {
    noise->kind.value = k.type;
    noise->composition.value = k.composition;
    set(noise->strength, k.strength);
    set(noise->threshold, k.threshold);
    const Image inPlace = run(*noise, source);
    Effect::NoiseFilter::setInPlace(false);
    const Image sampled = run(*noise, source);
    Effect::NoiseFilter::setInPlace(true);
    ASSERT_EQ(inPlace.width, 37);
    EXPECT_EQ(FilterTest::maxDifference(inPlace, sampled), 0.0f) << "type " << k.type;
  }
}

TEST_F(FilterFixture, NoiseSampledTableGivesWhatItsTexelLoadsGive)
{
  const PassesOnly passes;
  auto noise = make<Effect::NoiseFilter>(L"ノイズ");
  // A side wider than the table's 256 cells; at period 100 the six octaves reach cells in every row
  // of the table's six blocks, where a sample off its texel's centre would show. The reference
  // also makes the frame's table from texel loads and the constant buffer: at the start and 1.5 s
  // later, where every octave's depth layers are shifted and weighted differently.
  Image source(263, 70);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 263; ++x) {
      const float v = float((x * 2654435761u + y * 40503u) % 65521u) / 65521.0f;
      source.at(x, y) = Pixel{v, 1 - v, v * 1e-5f, 0.25f + v / 2};
    }
  set(noise->changeSpeed, 10);
  set(noise->speedY, -7);
  const NoiseShape cases[] = {
      {0, 0, 100, 0, 1, 1}, {1, 1, 60, 30, 100, 100}, {2, 0, 150, 10, 100, 100}, {0, 1, 100, 0, 0.37, 0.37}};
  for (const NoiseShape& k : cases) {
    k.applyTo(*noise, &set);
    for (const double time : {0.0, 45.0}) {
      const Image sampled = runAt(*noise, source, time);
      Effect::NoiseFilter::setSampledTable(false);
      const Image loaded = runAt(*noise, source, time);
      Effect::NoiseFilter::setSampledTable(true);
      ASSERT_EQ(sampled.width, 263);
      EXPECT_EQ(FilterTest::maxDifference(sampled, loaded), 0.0f)
          << "type " << k.type << " period " << k.cycleX << " frame " << time;
    }
  }
}

TEST_F(FilterFixture, NoiseRowsOnTheCpuGiveWhatThePassesGive)
{
  if (!GpuTest::service().softwareRasterizer)
    GTEST_SKIP() << "the rows run only where the driver draws on the CPU";
  auto noise = make<Effect::NoiseFilter>(L"ノイズ");
  set(noise->changeSpeed, 10);
  set(noise->speedX, 10);
  set(noise->speedY, -7);
  // Sides that fill no vector of 8 or 16 columns, wider than the table's 256 cells; one image large
  // enough to be shared out in bands. Period 1 puts a cell under every pixel, 100 a hundred
  // (gathered, not taken from a run of cells), 0 one cell under the whole image.
  const struct {
    int w, h;
    NoiseShape shape;
  } cases[] = {{263, 19, {0, 0, 100, 0, 1, 0.75}},  {37, 70, {1, 1, 60, 30, 100, 75}},
               {263, 19, {2, 0, 150, 10, 100, 75}}, {301, 9, {0, 1, 100, 0, 0.37, 0.2775}},
               {17, 5, {2, 1, 120, 0, 0, 0}},       {1100, 500, {1, 0, 80, 5, 1.7, 1.275}}};
  for (const auto& k : cases) {
    Image source(k.w, k.h);
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) {
        const float v = float((x * 2654435761u + y * 40503u) % 65521u) / 65521.0f;
        source.at(x, y) = Pixel{v * 3, 1 - v, v * 1e-5f, 0.25f + v / 2};
      }
    k.shape.applyTo(*noise, &set);
    const auto where = [&] {
      return std::to_string(k.w) + "x" + std::to_string(k.h) + " type " + std::to_string(k.shape.type) + " period " +
             std::to_string(k.shape.cycleX);
    };
    for (const double time : {0.0, 45.0}) {
      const Image rows = runAt(*noise, source, time);
      Image passes;
      {
        const PassesOnly only;
        passes = runAt(*noise, source, time);
      }
      ASSERT_EQ(rows.width, k.w);
      ASSERT_EQ(rows.height, k.h);
      // The coverage in another order of float steps: a step of the half floats at most, where
      // a truncation falls the other way.
      float worst = 0;
      for (std::size_t i = 0; i < rows.pixels.size(); ++i)
        for (int ch = 0; ch < 4; ++ch) {
          const float a = rows.pixels[i][std::size_t(ch)], b = passes.pixels[i][std::size_t(ch)];
          worst = std::max(worst, std::abs(a - b) / std::max(1.0f, std::abs(b)));
        }
      EXPECT_LE(worst, 2e-3f) << where() << " frame " << time;
      // The vector loops give the plain loop's bits.
      for (const auto width : {Media::VectorWidth::Avx2, Media::VectorWidth::Scalar}) {
        Media::limitVectorWidth(width);
        const Image narrower = runAt(*noise, source, time);
        Media::limitVectorWidth(Media::VectorWidth::Avx512);
        EXPECT_EQ(FilterTest::maxDifference(narrower, rows), 0.0f) << where() << " vector width " << int(width);
      }
    }
  }
}

TEST_F(FilterFixture, NoiseAtItsEndsClearsDarkensOrLeavesTheImage)
{
  auto noise = make<Effect::NoiseFilter>(L"ノイズ");
  const Image grey(3, 2, {0.25f, 0.25f, 0.25f, 0.5f});
  set(noise->strength, 0);
  auto c = FilterTest::contextAtStart(scene.get());
  auto in = FilterTest::upload(grey);
  EXPECT_EQ(noise->filterVideo(in, c), in) << "strength 0 is no noise";
  // Strength 200, or a threshold of 100: transparent, or black with the alpha kept.
  for (const auto& [strength, threshold] : {std::pair{200.0, 0.0}, std::pair{100.0, 100.0}}) {
    set(noise->strength, strength);
    set(noise->threshold, threshold);
    noise->composition.value = 0;
    EXPECT_TRUE(near(run(*noise, grey).at(1, 1), {0, 0, 0, 0}, 1e-3f));
    noise->composition.value = 1;
    EXPECT_TRUE(near(run(*noise, grey).at(1, 1), {0, 0, 0, 0.5f}, 1e-3f));
  }
  // Every type stays in range; the shuffled table (type 3) is sampled, the others are lattice noise.
  set(noise->threshold, 30);
  set(noise->strength, 100);
  noise->composition.value = 0;
  for (int type = 0; type < 6; ++type) {
    noise->kind.value = type;
    for (const Pixel& p : run(*noise, Image(8, 8, {1, 1, 1, 1})).pixels)
      ASSERT_TRUE(p[3] >= -1e-3f && p[3] <= 1.001f && std::abs(p[0] - p[3]) < 2e-3f) << type;
  }
}

TEST_F(FilterFixture, NoiseReductionPullsTowardsCloseNeighbours)
{
  auto reduction = make<Effect::NoiseReductionFilter>(L"ノイズ除去");
  set(reduction->range, 1);
  set(reduction->strength, 100);
  set(reduction->threshold, 20); // limit 20 / 512
  const double limit = 20.0 / 512;
  // The centre of a 3 x 3 image whose eight neighbours differ by d in every channel.
  for (const double d : {0.02, -0.02, 0.03, 0.06, 0.1}) {
    Image image(3, 3, {float(0.3 + d), float(0.3 + d), float(0.3 + d), 1});
    image.at(1, 1) = {0.3f, 0.3f, 0.3f, 1};
    const double a = std::abs(d);
    const double g = std::max(a - 2 * std::max(a - limit, 0.0), 0.0) * (d < 0 ? -1 : 1);
    const float expected = float(0.3 + 8 * g / 9);
    EXPECT_TRUE(near(run(*reduction, image).at(1, 1), {expected, expected, expected, 1}, 5e-4f)) << d;
  }
  // Threshold 0 changes nothing; a transparent pixel is copied as it is.
  set(reduction->threshold, 0);
  Image mixed = ramp(4, 3);
  mixed.at(2, 1) = {0, 0, 0, 0};
  EXPECT_LT(FilterTest::maxDifference(run(*reduction, mixed), mixed), 1e-3f);
}
