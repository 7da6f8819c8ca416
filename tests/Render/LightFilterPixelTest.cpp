// グロー, 発光, 拡散光, 閃光, ライト, 縁取り and 凸エッジ: sizes and pixels from their formulas.
#include "Effect/Filter/DecorationFilters.h"
#include "Effect/Filter/LightFilters.h"
#include "FilterTestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {
const Pixel kWhite{1, 1, 1, 1};
const Pixel kRed{1, 0, 0, 1};
const Pixel kNone{0, 0, 0, 0};
Pixel grey(float c, float a) { return {c, c, c, a}; }
} // namespace

TEST_F(FilterFixture, GlowAddsItsLightAsAHaloOrAsStreaks)
{
  auto effect = make<Effect::GlowFilter>(L"グロー");
  // 通常 without spread or blur: light added twice, then the image. White: w = 0.2 x 51.2.
  effect->shape.value = 0;
  set(effect->spread, 0);
  set(effect->blurRange, 0);
  Image out = run(*effect, Image(4, 4, kWhite));
  ASSERT_EQ(out.width, 4);
  EXPECT_TRUE(near(out.at(1, 1), grey(2 * 10.24f + 1, 1), 0.05f));

  // One cross of a single pixel, length 10 each way at 0 degrees, the second arm of length 0:
  // n = 5 taps of 2 pixels, weights smoothstep((5 - i) / 5) summing to 5. Light 2.56 per channel.
  effect->shape.value = 1;
  set(effect->spread, 10);
  set(effect->ratio, 0);
  set(effect->angle, 0);
  effect->lightOnly.value = 1;
  out = run(*effect, Image(1, 1, kWhite));
  ASSERT_EQ(out.width, 21);
  ASSERT_EQ(out.height, 21);
  const Pixel centre{2.56f / 5, 2.56f / 5, 2.56f / 5, 0.2f};
  EXPECT_TRUE(near(out.at(10, 10), centre, 5e-3f));
  const Pixel arm{centre[0] * 0.896f, centre[1] * 0.896f, centre[2] * 0.896f, centre[3] * 0.896f};
  EXPECT_TRUE(near(out.at(10, 12), arm, 5e-3f));
  EXPECT_TRUE(near(out.at(10, 8), arm, 5e-3f));
  EXPECT_TRUE(near(out.at(11, 10), kNone, 1e-3f)) << "no second arm at ratio 0";

  effect->keepSize.value = 1;
  out = run(*effect, Image(3, 2, kWhite));
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 2);
}

TEST_F(FilterFixture, BloomAddsFourGlowsOfTheBrightParts)
{
  auto effect = make<Effect::BloomFilter>(L"発光");
  set(effect->spread, 10);
  effect->keepSize.value = 1;
  // Far inside a white image every glow is whole: 1 + 4 x light. Strength 100: gain 1.25, light
  // 0.25; 200: e = 2 becomes 4, gain 5, light 1; a light colour keeps only its channels.
  const struct {
    double strength;
    bool red;
    Pixel centre;
  } cases[] = {{100, false, grey(2, 1)}, {200, false, grey(5, 1)}, {100, true, {2, 1, 1, 1}}};
  for (const auto& c : cases) {
    set(effect->strength, c.strength);
    effect->color.none = c.red ? 0 : 1;
    effect->color.red = 255;
    effect->color.green = effect->color.blue = 0;
    const Image out = run(*effect, Image(64, 64, kWhite));
    ASSERT_EQ(out.width, 64);
    EXPECT_TRUE(near(out.at(32, 32), c.centre, 0.01f)) << c.strength;
  }
  // Nothing passes a threshold of 200: the image, enlarged by the spread and centred.
  effect->keepSize.value = 0;
  effect->color.none = 1;
  set(effect->threshold, 200);
  const Image out = run(*effect, Image(6, 4, kRed));
  ASSERT_EQ(out.width, 26);
  ASSERT_EQ(out.height, 24);
  EXPECT_TRUE(near(out.at(10, 10), kRed));
  EXPECT_TRUE(near(out.at(15, 13), kRed));
  EXPECT_TRUE(near(out.at(9, 10), kNone));
}

TEST_F(FilterFixture, DiffusionLaysTheHazeOverTheObject)
{
  auto effect = make<Effect::DiffusionFilter>(L"拡散光");
  set(effect->spread, 0);
  // Without spread the haze is the object x 0.5 drawn over it.
  Image source(2, 1);
  source.at(0, 0) = kRed;
  source.at(1, 0) = grey(0.25f, 0.5f);
  Image out = run(*effect, source);
  ASSERT_EQ(out.width, 2);
  EXPECT_TRUE(near(out.at(0, 0), kRed));
  EXPECT_TRUE(near(out.at(1, 0), grey(0.125f + 0.25f * 0.75f, 0.25f + 0.5f * 0.75f)));
  set(effect->spread, 4);
  out = run(*effect, source);
  EXPECT_EQ(out.width, 10);
  EXPECT_EQ(out.height, 9);
}

TEST_F(FilterFixture, FlashComposesItsLightWithTheImage)
{
  auto effect = make<Effect::FlashFilter>(L"閃光");
  // Strength 75 around the centre of 20 x 20: zoom 4, the light spans 80 x 80 and its centre
  // pixel samples only the image's centre.
  const struct {
    int composition;
    double strength;
    float centre;
  } cases[] = {{2, 100, 1}, {2, 50, 0.5f}, {0, 100, 2}, {1, 100, 1}};
  for (const auto& c : cases) {
    effect->composition.value = c.composition;
    set(effect->strength, c.strength);
    const Image out = run(*effect, Image(20, 20, kWhite));
    ASSERT_EQ(out.width, 80);
    const Pixel expected = c.strength < 100 ? grey(c.centre, c.centre) : grey(c.centre, 1);
    EXPECT_TRUE(near(out.at(40, 40), expected, 0.01f)) << c.composition << " " << c.strength;
    EXPECT_FLOAT_EQ(context.view.centerX, 0);
  }
}

TEST_F(FilterFixture, LightAddsAnInnerLightAndAHalo)
{
  auto effect = make<Effect::LightFilter>(L"ライト");
  set(effect->spread, 0);
  // Spread 0: every box is one pixel. Grey 0.25 at alpha 0.5: the inner light adds 0.5 x 0.5 x
  // alpha, the halo is white x alpha under the object.
  const struct {
    double ratio;
    int side;
    Pixel pixel;
  } cases[] = {{0, 4, grey(0.375f + 0.5f * 0.5f, 0.75f)}, {-100, 4, grey(0.375f, 0.5f)}};
  for (const auto& c : cases) {
    set(effect->ratio, c.ratio);
    const Image out = run(*effect, Image(4, 4, grey(0.25f, 0.5f)));
    ASSERT_EQ(out.width, c.side);
    EXPECT_TRUE(near(out.at(1, 1), c.pixel)) << c.ratio;
  }
  // Only a halo, spread 2: 8 x 8, its corner the mean of one texel over 5 x 5.
  set(effect->ratio, 100);
  set(effect->spread, 2);
  const Image out = run(*effect, Image(4, 4, grey(0.25f, 0.5f)));
  ASSERT_EQ(out.width, 8);
  EXPECT_TRUE(near(out.at(0, 0), grey(0.02f, 0.02f), 2e-3f));
}

TEST_F(FilterFixture, BorderSurroundsTheShapeInItsColour)
{
  auto effect = make<Effect::BorderFilter>(L"縁取り");
  set(effect->size, 0);
  auto same = FilterTest::upload(Image(4, 4, kRed));
  context = FilterTest::contextAtStart(scene.get());
  EXPECT_EQ(effect->filterVideo(same, context), same);

  // Size 3, softness 100: limit (3 + 1)^2 = 16; the coverage of a tap row summed by hand.
  set(effect->size, 3);
  set(effect->softness, 100);
  Image out = run(*effect, Image(10, 10, kRed));
  ASSERT_EQ(out.width, 16);
  EXPECT_TRUE(near(out.at(8, 8), kRed)) << "the image over its border";
  // At (1, 8) the taps reach the image's first column with i = 2 and 3 (q.x = -2).
  double sum = 0;
  for (int j = -3; j <= 3; ++j)
    for (int i = 2; i <= 3; ++i)
      sum += 1 - std::min((std::sqrt(double(i * i + j * j)) - 1) / 3, 1.0);
  const double t = std::min(sum / 16, 1.0);
  const float s = float(t * t * (3 - 2 * t));
  EXPECT_TRUE(near(out.at(1, 8), {s, s, s, s}, 3e-3f));
  EXPECT_TRUE(near(out.at(0, 0), kNone, 1e-3f));

  // Transparent in, transparent out of the grown size; the reduced path from 41.
  out = run(*effect, Image(5, 5, kNone));
  EXPECT_EQ(out.width, 11);
  EXPECT_EQ(FilterTest::maxDifference(out, Image(11, 11)), 0.0f);
  set(effect->size, 41);
  set(effect->softness, 0);
  out = run(*effect, Image(10, 10, kRed));
  ASSERT_EQ(out.width, 92);
  EXPECT_TRUE(near(out.at(38, 46), kWhite, 0.01f)) << "next to the shape";
  EXPECT_TRUE(near(out.at(0, 0), kNone, 0.01f)) << "58 pixels from the corner";
}

TEST_F(FilterFixture, BevelShadesTheEdgesAlongTheLight)
{
  auto effect = make<Effect::BevelFilter>(L"凸エッジ");
  set(effect->angle, 0);
  // Width 4 on 6 x 6 takes N = 3, depth 1 x 0.5 / 3: the alpha sum along y decides each row.
  const Image out = run(*effect, Image(6, 6, grey(0.5f, 1)));
  const float rows[6] = {1, 0.5f + 2 / 6.0f, 0.5f + 1 / 6.0f, 0.5f - 1 / 6.0f, 0.5f - 2 / 6.0f, 0};
  for (int y = 0; y < 6; ++y)
    EXPECT_TRUE(near(out.at(2, y), grey(rows[y], 1), 2e-3f)) << y;
  EXPECT_EQ(FilterTest::maxDifference(run(*effect, Image(6, 6)), Image(6, 6)), 0.0f);
}
