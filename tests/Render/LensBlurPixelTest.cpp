// レンズブラー: a bright texel spreads into the figure's shape, sizes, edges, the reduced path for
// large kernels, and the light weighting.
#include "Effect/Filter/BlurFilters.h"
#include "FilterTestSupport.h"
#include "Resource/FigureImage.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {
const Pixel kWhite{1, 1, 1, 1};
Pixel times(float k) { return {k, k, k, k}; }

// The figure's mask alphas, row-major, n x n.
std::vector<float> maskAlphas(int shape, int n)
{
  auto mask =
      Resource::createFigureMask(shape, {std::uint32_t(n), std::uint32_t(n)}, std::uint32_t(n), std::uint32_t(n));
  std::vector<float> alphas;
  for (const Pixel& p : GpuTest::readPixels(*mask))
    alphas.push_back(p[3]);
  return alphas;
}
} // namespace

TEST_F(FilterFixture, LensBlurSpreadsABrightTexelIntoTheUprightFigure)
{
  auto effect = make<Effect::BokehFilter>(L"レンズブラー");
  ASSERT_TRUE(effect);
  // Growing by r, output (x, y) reads the one texel through mask cell (2r - x, y): the figure
  // mirrored left to right (they are symmetric so) and upright. The triangle and the heart are
  // not symmetric top to bottom.
  const int r = 3, k = 2 * r + 1;
  for (int shape : {1, 3, 7}) {
    SCOPED_TRACE(shape);
    const std::vector<float> mask = maskAlphas(shape, k);
    float total = 0;
    for (float a : mask)
      total += a;
    ASSERT_GT(total, 0);
    auto out = effect->lensBlur(FilterTest::upload(Image(1, 1, kWhite)), shape, r, false);
    ASSERT_TRUE(out);
    const Image image = FilterTest::download(*out);
    ASSERT_EQ(image.width, k);
    ASSERT_EQ(image.height, k);
    for (int y = 0; y < k; ++y)
      for (int x = 0; x < k; ++x)
        EXPECT_TRUE(near(image.at(x, y), times(mask[std::size_t(y * k + (2 * r - x))] / total), 2e-3f))
            << x << "," << y;
  }

  // Radius 0 is the image itself; a shape outside the list too.
  auto source = FilterTest::upload(Image(2, 2, kWhite));
  Media::ResourceBuffer* raw = source.get();
  EXPECT_EQ(effect->lensBlur(std::move(source), 1, 0, false).get(), raw);
  source = FilterTest::upload(Image(2, 2, kWhite));
  raw = source.get();
  EXPECT_EQ(effect->lensBlur(std::move(source), 100000, 3, false).get(), raw);
}

TEST_F(FilterFixture, LensBlurKeepsSizeWithClampedEdgesAndReducesLargeKernels)
{
  auto effect = make<Effect::BokehFilter>(L"レンズブラー");
  ASSERT_TRUE(effect);
  const Pixel red{0.5f, 0, 0, 1};
  // Keep size clamps the source: a solid image stays solid to its corners, on both paths
  // (範囲 40 is a kernel of 81, past the direct limit).
  for (int r : {2, 40}) {
    SCOPED_TRACE(r);
    auto out = effect->lensBlur(FilterTest::upload(Image(9, 7, red)), 1, r, true);
    ASSERT_TRUE(out);
    const Image image = FilterTest::download(*out);
    ASSERT_EQ(image.width, 9);
    ASSERT_EQ(image.height, 7);
    for (const Pixel& p : image.pixels)
      EXPECT_TRUE(near(p, red, 3e-3f));
  }
  // Growing on the reduced path: the size grows by r a side, the content keeps its mass and stays
  // centred.
  auto out = effect->lensBlur(FilterTest::upload(Image(40, 40, kWhite)), 2, 40, false);
  ASSERT_TRUE(out);
  const Image image = FilterTest::download(*out);
  ASSERT_EQ(image.width, 120);
  ASSERT_EQ(image.height, 120);
  double mass = 0, cx = 0, cy = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const double a = image.at(x, y)[3];
      mass += a;
      cx += a * (x + 0.5);
      cy += a * (y + 0.5);
    }
  EXPECT_NEAR(mass, 1600, 1600 * 0.03);
  EXPECT_NEAR(cx / mass, 60, 0.6);
  EXPECT_NEAR(cy / mass, 60, 0.6);
}

TEST_F(FilterFixture, LensBlurWeighsBrightTexelsThroughTheLightPasses)
{
  auto effect = make<Effect::BokehFilter>(L"レンズブラー");
  ASSERT_TRUE(effect);
  // 範囲 0 still runs the light passes and gives the image back.
  Image quadrants(4, 4, {0, 0, 0, 1});
  quadrants.at(3, 3) = kWhite;
  quadrants.at(0, 0) = {0.25f, 0.5f, 0.75f, 1};
  set(effect->range, 0);
  EXPECT_LT(FilterTest::maxDifference(run(*effect, quadrants), quadrants), 3e-3f);

  // A white texel amid 24 black ones, keep size, square of 5: every pixel sees it once, so each
  // is (ln((e^(base + 1) + 24 e) / 25) - 1) / base with base = 0.15 x 32 + 1, far above 1/25.
  set(effect->range, 2);
  effect->shape.value = 2;
  effect->keepSize.value = 1;
  Image one(5, 5, {0, 0, 0, 1});
  one.at(2, 2) = kWhite;
  const double base = 0.15 * 32 + 1;
  const float v = float((std::log((std::exp(base + 1) + 24 * std::exp(1.0)) / 25) - 1) / base);
  const Image out = run(*effect, one);
  ASSERT_EQ(out.width, 5);
  for (const Pixel& p : out.pixels)
    EXPECT_TRUE(near(p, {v, v, v, 1}, 5e-3f)) << p[0] << " vs " << v;
}
