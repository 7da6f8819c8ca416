// ドロップシャドウ, リサイズ, 画像ループ, オブジェクト分割 and フェード: sizes, offsets, colours and the
// view changes on small images, and the pieces drawn as objects in a rendered frame.
#include "Effect/Filter/CompositeFilters.h"
#include "Effect/Item/EffectItemColor.h"
#include "FilterTestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

namespace {
const Pixel kNone{0, 0, 0, 0}, kWhite{1, 1, 1, 1};
const Pixel kBlueOpaque{0, 0, 1, 1};
} // namespace

TEST_F(FilterFixture, DropShadowLiesUnderTheImageAtItsOffset)
{
  auto shadow = make<Effect::DropShadowFilter>(L"ドロップシャドウ");
  EXPECT_EQ(shadow->color.toString(), "000000") << "a real black";
  shadow->color.fromString("ff0000");
  set(shadow->x, 2);
  set(shadow->y, -1);
  set(shadow->density, 50);
  set(shadow->spread, 0);
  const Image out = run(*shadow, Image(4, 3, kWhite));
  // The shadow (half-dense red) at (2, 0) .. (5, 2), the image over it at (0, 1) .. (3, 3).
  ASSERT_EQ(out.width, 6);
  ASSERT_EQ(out.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool image = x < 4 && y >= 1, shade = x >= 2 && y < 3;
      const Pixel expected = image ? kWhite : shade ? Pixel{0.5f, 0, 0, 0.5f} : kNone;
      EXPECT_TRUE(near(out.at(x, y), expected, 2e-3f)) << x << "," << y;
    }
  // The object keeps its place: the centre moves against the offset.
  EXPECT_FLOAT_EQ(context.view.centerX, -1);
  EXPECT_FLOAT_EQ(context.view.centerY, 0.5f);

  // A spread grows the shadow by its radius on every side: X -40, Y 24, spread 10.
  set(shadow->x, -40);
  set(shadow->y, 24);
  set(shadow->spread, 10);
  const Image grown = run(*shadow, Image(6, 5, kWhite));
  EXPECT_EQ(grown.width, 6 + 20 + 40);
  EXPECT_EQ(grown.height, 5 + 20 + 24);
  EXPECT_FLOAT_EQ(context.view.centerX, 20);
  EXPECT_FLOAT_EQ(context.view.centerY, -12);
  // The image at (50, 10): shadow to its lower left, blurred.
  EXPECT_TRUE(near(grown.at(52, 12), kWhite, 2e-3f));
  EXPECT_TRUE(near(grown.at(0, 0), kNone, 1e-3f));
  EXPECT_GT(grown.at(13, 36)[3], 0.03f);
}

TEST_F(FilterFixture, ResizeScalesByPercentOrToPixels)
{
  auto resize = make<Effect::ResizeFilter>(L"リサイズ");
  const struct {
    double zoom, x, y;
    bool pixels;
    int width, height; // 0: no image
  } cases[] = {
      {100, 50, 200, false, 4, 8}, {200, 100, 100, false, 16, 8}, {0, 100, 100, false, 0, 0},
      {100, 0, 100, false, 0, 0},  {100, 3, 5, true, 3, 5},       {50, 3, 5, true, 2, 3},
      {100, 1, 100, false, 0, 0}, // 8 x 1 % rounds to no column
  };
  for (const auto& k : cases) {
    set(resize->zoom, k.zoom);
    set(resize->x, k.x);
    set(resize->y, k.y);
    resize->inPixels.value = k.pixels;
    const Image out = run(*resize, Image(8, 4, kWhite));
    EXPECT_EQ(out.width, k.width) << k.zoom << " " << k.x << " " << k.y;
    EXPECT_EQ(out.height, k.height) << k.zoom << " " << k.x << " " << k.y;
  }
  resize->inPixels.value = false;
  set(resize->zoom, 100);
  set(resize->y, 100);
  // 100 % is the image itself.
  set(resize->x, 100);
  auto c = FilterTest::contextAtStart(scene.get());
  auto in = FilterTest::upload(Image(2, 1, kWhite));
  EXPECT_EQ(resize->filterVideo(in, c), in);
  // Twice as wide: point sampling repeats texels, the filtered one interpolates between them.
  Image pair(2, 1, kRed);
  pair.at(1, 0) = kBlueOpaque;
  set(resize->x, 200);
  resize->nearest.value = true;
  const Image point = run(*resize, pair);
  ASSERT_EQ(point.width, 4);
  EXPECT_TRUE(near(point.at(1, 0), kRed, 1e-3f));
  EXPECT_TRUE(near(point.at(2, 0), kBlueOpaque, 1e-3f));
  resize->nearest.value = false;
  const Image linear = run(*resize, pair);
  EXPECT_TRUE(near(linear.at(0, 0), kRed, 2e-3f));
  EXPECT_TRUE(near(linear.at(1, 0), {0.75f, 0, 0.25f, 1}, 2e-3f));
  EXPECT_TRUE(near(linear.at(2, 0), {0.25f, 0, 0.75f, 1}, 2e-3f));
  // Sizes are decided before anything is made: past 16384 a side gives no image.
  set(resize->zoom, 10000);
  set(resize->x, 10000);
  EXPECT_EQ(run(*resize, Image(2, 1, kWhite)).width, 0);
}

TEST_F(FilterFixture, ResizeHalvingInOneSampleGivesWhatItsSampleGridGives)
{
  auto resize = make<Effect::ResizeFilter>(L"リサイズ");
  // Uneven values, an odd width (the last column's block is clamped to the edge).
  Image source(9, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const float v = float((x * 7 + y * 13) % 11) / 10.0f;
      source.at(x, y) = {v, 1 - v, v * v, 1};
    }
  const struct {
    double x, y;
  } cases[] = {{50, 50}, {50, 100}, {100, 50}, {50, 30}};
  for (const auto& k : cases) {
    set(resize->x, k.x);
    set(resize->y, k.y);
    const Image fast = run(*resize, source);
    Effect::ResizeFilter::setHalvingInOneSample(false);
    const Image grid = run(*resize, source);
    Effect::ResizeFilter::setHalvingInOneSample(true);
    ASSERT_EQ(fast.width, grid.width);
    ASSERT_EQ(fast.height, grid.height);
    EXPECT_LT(FilterTest::maxDifference(fast, grid), 2e-3f) << k.x << " " << k.y;
    if (k.x == 50 && k.y == 50) {
      // Halved both ways: each pixel the mean of its 2 x 2 block.
      ASSERT_EQ(fast.width, 5);
      ASSERT_EQ(fast.height, 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          Pixel mean{0, 0, 0, 0};
          for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
              for (int c = 0; c < 4; ++c)
                mean[std::size_t(c)] += source.at(std::min(2 * x + i, 8), 2 * y + j)[std::size_t(c)] / 4;
          EXPECT_TRUE(near(fast.at(x, y), mean, 2e-3f)) << x << "," << y;
        }
    }
  }
}

TEST_F(FilterFixture, ResizeOneSampleShaderGivesWhatTheGridShaderGives)
{
  auto resize = make<Effect::ResizeFilter>(L"リサイズ");
  Image source(9, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const float v = float((x * 7 + y * 13) % 11) / 10.0f;
      source.at(x, y) = {v, 1 - v, v * v, v};
    }
  // Halved, enlarged and enlarged unevenly: every case of one sample a pixel.
  const struct {
    double x, y;
  } cases[] = {{50, 50}, {150, 150}, {230, 104}};
  for (const auto& k : cases) {
    set(resize->x, k.x);
    set(resize->y, k.y);
    const Image fast = run(*resize, source);
    Effect::ResizeFilter::setOneSampleShader(false);
    const Image grid = run(*resize, source);
    Effect::ResizeFilter::setOneSampleShader(true);
    ASSERT_EQ(fast.width, grid.width);
    ASSERT_EQ(fast.height, grid.height);
    EXPECT_EQ(FilterTest::maxDifference(fast, grid), 0.0f) << k.x << " " << k.y;
  }
}

TEST_F(FilterFixture, ImageLoopTilesTheImageShiftedByItsOffset)
{
  auto loop = make<Effect::ImageLoop>(L"画像ループ");
  Image pair(2, 1, kRed);
  pair.at(1, 0) = kBlueOpaque;
  set(loop->countX, 3);
  set(loop->countY, 2);
  const Image out = run(*loop, pair);
  ASSERT_EQ(out.width, 6);
  ASSERT_EQ(out.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_TRUE(near(out.at(x, y), x % 2 ? kBlueOpaque : kRed, 2e-3f)) << x << "," << y;
  // An offset of half the width starts the tiles one texel on, wrapped.
  set(loop->offsetX, 1);
  const Image shifted = run(*loop, pair);
  for (int x = 0; x < 6; ++x)
    EXPECT_TRUE(near(shifted.at(x, 0), x % 2 ? kRed : kBlueOpaque, 2e-3f)) << x;
  // 100 x 100 tiles of a 200 x 200 image would be 20000 a side: no image.
  set(loop->countX, 100);
  EXPECT_EQ(run(*loop, Image(200, 2, kWhite)).width, 0);
}

TEST_F(FilterFixture, FadeScalesTheAlphaOverTheObjectsEnds)
{
  auto fade = make<Effect::FadeFilter>(L"フェード");
  set(fade->fadeIn, 0.5);
  set(fade->fadeOut, 1);
  // The object spans frames 0 .. 99 at 30 frames a second.
  const struct {
    double time;
    int offset;
    float alpha;
  } cases[] = {{0, 0, 0}, {6, 0, 0.4f}, {15, 0, 1}, {50, 0, 1}, {84, 0, 0.5f}, {99, 0, 0}, {9, 3, 0.4f}};
  for (const auto& k : cases) {
    auto c = FilterTest::contextAtStart(scene.get());
    c.frame = int(k.time);
    c.time = k.time;
    c.frameOffset = k.offset;
    auto in = FilterTest::upload(Image(1, 1, kWhite));
    EXPECT_EQ(fade->filterVideo(in, c), in);
    EXPECT_NEAR(c.view.alpha, k.alpha, 1e-5) << k.time;
  }
  // An object shorter than both times: the smaller progress wins.
  const auto progress = Effect::fadeProgress(FilterTest::contextAtStart(scene.get()), 0, 10);
  EXPECT_TRUE(progress.out);
  EXPECT_FALSE(progress.in);
  EXPECT_NEAR(progress.progress, 0.33, 1e-9);
}

TEST_F(RenderFixture, LoopAndDivisionDrawTheirPiecesAsObjects)
{
  // A red 100 x 100 square at the frame's centre, tiled twice side by side as separate objects.
  auto square = solid(0, 100, 100, kRed);
  auto loop = registry->createEffect(L"画像ループ");
  auto& l = dynamic_cast<Effect::ImageLoop&>(*loop);
  set(l.countX, 2);
  l.separate.value = true;
  square->chain.push_back(loop);
  const auto tiles = render(0);
  EXPECT_TRUE(near(tiles.at(865, 540), kRed));
  EXPECT_TRUE(near(tiles.at(1055, 540), kRed));
  EXPECT_TRUE(near(tiles.at(855, 540), kBlack));
  EXPECT_TRUE(near(tiles.at(1065, 540), kBlack));
  EXPECT_TRUE(near(tiles.at(960, 485), kBlack)) << "one row of tiles";

  // Divided into 3 x 2 pieces, the square is drawn where it was.
  square->chain.pop_back();
  auto divide = registry->createEffect(L"オブジェクト分割");
  auto& d = dynamic_cast<Effect::ObjectDivide&>(*divide);
  set(d.countX, 3);
  set(d.countY, 2);
  square->chain.push_back(divide);
  const auto pieces = render(0);
  for (const auto& [x, y] : {std::pair{911, 491}, {1008, 588}, {960, 540}, {943, 500}, {977, 580}})
    EXPECT_TRUE(near(pieces.at(x, y), kRed)) << x << "," << y;
  EXPECT_TRUE(near(pieces.at(905, 540), kBlack));
  EXPECT_TRUE(near(pieces.at(960, 595), kBlack));
}
