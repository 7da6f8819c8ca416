// 境界ぼかし, 放射ブラー and 方向ブラー: sizes, placement and pixels from their formulas.
#include "Effect/Filter/BlurFilters.h"
#include "FilterTestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {
const Pixel kWhite{1, 1, 1, 1};
Pixel times(float k) { return {k, k, k, k}; }
} // namespace

TEST_F(FilterFixture, BorderBlurFadesTowardsTheRectangleOrErodesTheAlphaBoundary)
{
  auto effect = make<Effect::BorderBlurFilter>(L"境界ぼかし");
  set(effect->range, 4);
  // At x = 0.5 the fade is 1 - S(0.125) = 0.95703; far from the other edges nothing fades.
  Image out = run(*effect, Image(20, 20, kWhite));
  ASSERT_EQ(out.width, 20);
  EXPECT_TRUE(near(out.at(10, 10), kWhite, 2e-3f));
  EXPECT_TRUE(near(out.at(0, 10), times(1 - 0.95703f), 2e-3f));
  EXPECT_TRUE(near(out.at(0, 0), times(0), 2e-3f)) << "round corner";

  set(effect->range, 0);
  out = run(*effect, Image(4, 4, {0.5f, 0, 0, 0.5f}));
  EXPECT_TRUE(near(out.at(0, 0), {0.5f, 0, 0, 0.5f})) << "no radius, no fade";
  // Eroding the alpha: 2 x 0.5 x 0.5 - 1 < 0 empties uniform half alpha; opaque stays.
  effect->alphaBorder.value = 1;
  out = run(*effect, Image(4, 4, {0.5f, 0, 0, 0.5f}));
  EXPECT_TRUE(near(out.at(1, 1), times(0)));
  out = run(*effect, Image(4, 4, kWhite));
  EXPECT_TRUE(near(out.at(1, 1), kWhite));
}

TEST_F(FilterFixture, RadialBlurGrowsAroundItsCentreAndKeepsTheContentInPlace)
{
  auto effect = make<Effect::BlurFilter>(L"放射ブラー");
  set(effect->range, 50);
  Image out = run(*effect, Image(200, 200, kWhite));
  EXPECT_EQ(out.width, 400);
  EXPECT_EQ(out.height, 400);
  EXPECT_FLOAT_EQ(context.view.centerX, 0);
  // The centre on the right edge: the image grows to the left only, the view centre follows.
  set(effect->x, 100);
  out = run(*effect, Image(200, 200, kWhite));
  EXPECT_EQ(out.width, 400);
  EXPECT_FLOAT_EQ(context.view.centerX, 100);
  EXPECT_FLOAT_EQ(context.view.centerY, 0);
  // The pixel at the centre samples only itself.
  EXPECT_TRUE(near(out.at(399, 200), kWhite, 2e-3f));
  effect->keepSize.value = 1;
  out = run(*effect, Image(200, 100, kWhite));
  EXPECT_EQ(out.width, 200);
  EXPECT_EQ(out.height, 100);

  set(effect->range, 0);
  Image source(3, 2, {0, 1, 0, 1});
  out = run(*effect, source);
  EXPECT_EQ(FilterTest::maxDifference(out, source), 0.0f) << "a copy";
}

TEST_F(FilterFixture, DirectionalBlurWeighsTexelsAlongTheAngle)
{
  auto effect = make<Effect::BlurDirectionFilter>(L"方向ブラー");
  set(effect->angle, 0);
  set(effect->range, 10);
  Image out = run(*effect, Image(10, 10, kWhite));
  EXPECT_EQ(out.width, 10);
  EXPECT_EQ(out.height, 30);

  // One pixel, length 4: N = 5 taps of step 0.8 each way, weights 1 - i^2 / 25 summing to 6.6;
  // row 6 meets the pixel with the backward taps 2 and 3.
  set(effect->range, 4);
  out = run(*effect, Image(1, 1, kWhite));
  ASSERT_EQ(out.height, 9);
  const struct {
    int y;
    float weight;
  } rows[] = {{4, 1}, {5, 0.96f}, {3, 0.96f}, {6, 0.84f + 0.64f}, {0, 0}, {8, 0}};
  for (const auto& row : rows)
    EXPECT_TRUE(near(out.at(0, row.y), times(row.weight / 6.6f), 2e-3f)) << row.y;

  set(effect->range, 0);
  out = run(*effect, Image(3, 2, kWhite));
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 2);
}
