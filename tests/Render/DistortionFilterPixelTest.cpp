// ディスプレイスメントマップ, 極座標変換, 波紋, ラスター and 振動 on small images against their
// formulas: shifts and turns by a map, the disc's size, the waves' sources, the rows' spans and
// the shake's offsets.
#include <cmath>

#include "Effect/Filter/DistortionFilters.h"
#include "Effect/Filter/ShakeRandom.h"
#include "FilterTestSupport.h"
#include "Render/ResourceCache.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {

const Pixel kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};

// Red carries x, green y.
Image ramp(int w, int h)
{
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.at(x, y) = {x / 64.0f, y / 64.0f, 0, 1};
  return image;
}

} // namespace

TEST_F(FilterFixture, DisplacementMovesOrTurnsByTheMap)
{
  auto filter = make<Effect::DisplacementFilter>(L"ディスプレイスメントマップ");
  Render::ResourceCache buffers(1 << 20);
  filter->map.fromString("*map");
  filter->fitObject.value = true;
  set(filter->blur, 0);
  const auto runWithMap = [&](const Image& source, const Pixel& mapColour) {
    buffers.insert("map", FilterTest::upload(Image(source.width, source.height, mapColour)), 144);
    auto c = FilterTest::contextAtStart(scene.get());
    c.resources = &buffers;
    auto out = filter->filterVideo(FilterTest::upload(source), c);
    return out ? FilterTest::download(*out) : Image();
  };
  const Image source = ramp(24, 6);
  // The map is the image's size: only the last row and column take map samples from outside it.
  const auto expectInterior = [&](const Image& out, auto expected, const char* label) {
    ASSERT_EQ(out.width, 24) << label;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 23; ++x)
        ASSERT_TRUE(near(out.at(x, y), expected(x, y), 2e-3f)) << label << " at " << x << "," << y;
  };
  // Mid-grey and transparent maps move nothing.
  set(filter->moveX, 10);
  set(filter->moveY, 7);
  for (const Pixel& neutral : {Pixel{0.5f, 0.5f, 0.5f, 1}, kNone})
    expectInterior(
        runWithMap(source, neutral), [&](int x, int y) { return source.at(x, y); }, "neutral");
  // Pure red with 変形X 10: every pixel takes its colour from 10 pixels to the right.
  set(filter->moveY, 0);
  expectInterior(
      runWithMap(source, {1, 0, 0, 1}), [&](int x, int y) { return x + 10 < 24 ? source.at(x + 10, y) : kNone; },
      "red");
  // Turning: red 0.75 (a quarter less half the alpha) at 回転変形 100 is half a turn about the
  // map's centre, so the image is mirrored both ways.
  filter->method.value = 2;
  set(filter->turn, 100);
  const Image turned = runWithMap(source, {0.75f, 0, 0, 1});
  ASSERT_EQ(turned.width, 24);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 23; ++x)
      ASSERT_TRUE(near(turned.at(x, y), source.at(23 - x, 5 - y), 2e-3f)) << x << "," << y;
  // Size 0 keeps the image as it is (no clearing); so does a method out of the list.
  auto c = FilterTest::contextAtStart(scene.get());
  c.resources = &buffers;
  auto in = FilterTest::upload(source);
  filter->method.value = 7;
  EXPECT_EQ(filter->filterVideo(in, c), in);
  filter->method.value = 0;
  set(filter->size, 0);
  EXPECT_EQ(filter->filterVideo(in, c), in);

  // Only the deformation items of the chosen method keep their controls.
  for (int m = 0; m < 3; ++m) {
    filter->method.value = m;
    filter->updateItemVisibility();
    EXPECT_EQ(filter->moveX.hasControl, m == 0);
    EXPECT_EQ(filter->scaleAspect.hasControl, m == 1);
    EXPECT_EQ(filter->turn.hasControl, m == 2);
  }
  EXPECT_TRUE(filter->method.notify);
  EXPECT_FALSE(filter->size.notify);
}

TEST_F(FilterFixture, PolarWrapsTheImageIntoADisc)
{
  auto polar = make<Effect::PolarFilter>(L"極座標変換");
  // (40 + 20) / pi = 19.1: a disc of ceil(38.2) = 39 pixels, placed by its centre; at default
  // items a 400 x 200 image gives 382.
  auto c = FilterTest::contextAtStart(scene.get());
  c.view.centerX = 5;
  c.view.centerY = -3;
  auto disc = polar->filterVideo(FilterTest::upload(Image(40, 20, kWhite)), c);
  ASSERT_TRUE(disc);
  Image out = FilterTest::download(*disc);
  ASSERT_EQ(out.width, 39);
  ASSERT_EQ(out.height, 39);
  EXPECT_EQ(c.view.centerX, 0);
  EXPECT_EQ(c.view.centerY, 0);
  EXPECT_TRUE(near(out.at(19, 19), kWhite, 2e-3f)) << "the top row at the centre";
  EXPECT_TRUE(near(out.at(19, 30), kWhite, 2e-3f));
  EXPECT_TRUE(near(out.at(0, 0), kNone, 1e-3f)) << "outside the rim";
  EXPECT_EQ(run(*polar, Image(400, 200, kWhite)).width, 382);
  // A centre width leaves a hole: the top row lies on radius a R / (H + a).
  set(polar->centerWidth, 20);
  out = run(*polar, Image(40, 20, kWhite));
  const int side = int(std::ceil(2 * (60 / M_PI + 20)));
  ASSERT_EQ(out.width, side);
  EXPECT_TRUE(near(out.at(side / 2, side / 2), kNone, 1e-3f));
  EXPECT_TRUE(near(out.at(side / 2, side / 2 + 30), kWhite, 2e-3f));
}

TEST_F(FilterFixture, RippleSamplesAlongTheRayByTheWave)
{
  auto ripple = make<Effect::RippleFilter>(L"波紋");
  const int w = 48, h = 40;
  const Image source = ramp(w, h);
  set(ripple->width, 5);
  set(ripple->height, 4);
  set(ripple->speed, 150);
  const struct {
    int count, interval, growth;
  } cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, -2}, {4, 1, 0}};
  for (const auto& k : cases) {
    ripple->count.value = k.count;
    ripple->interval.value = k.interval;
    ripple->growth.value = k.growth;
    auto c = FilterTest::contextAtStart(scene.get());
    c.frame = 6; // 0.2 s: the waves have run 30 pixels out
    c.time = 6;
    auto out = ripple->filterVideo(FilterTest::upload(source), c);
    ASSERT_TRUE(out);
    const Image image = FilterTest::download(*out);
    const int gap = k.interval + 1, waves = gap * k.count, amp = gap * k.growth;
    int moved = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0, r = std::hypot(dx, dy);
        const double t = (30 - r) / 10, kf = std::floor(t);
        const int kk = int(kf);
        double factor = 0;
        const bool copied = (waves > 0 && (kk < 0 || kk >= waves)) || ((kk % gap) + gap) % gap != 0;
        if (!copied) {
          const double z = (std::cos(2 * M_PI * (t - kf)) - 1) * 2 / r;
          factor = amp > 0 && kk < amp ? z * kk / amp : amp < 0 ? (kk < -amp ? -z - kk * z / amp : 0) : z;
        }
        // The ramp sampled bilinearly at the source, inside the image.
        const double sx = x + 0.5 + dx * factor, sy = y + 0.5 + dy * factor;
        if (sx < 1 || sy < 1 || sx > w - 1 || sy > h - 1)
          continue;
        const Pixel expected{float((sx - 0.5) / 64), float((sy - 0.5) / 64), 0, 1};
        ASSERT_TRUE(near(image.at(x, y), expected, 2e-3f))
            << k.count << " " << k.interval << " " << k.growth << " at " << x << "," << y;
        moved += std::abs(factor) > 0.05;
      }
    EXPECT_GT(moved, 0) << k.count << " " << k.interval << " " << k.growth;
  }
  // Integers from a hand-edited file are clamped before they are multiplied.
  ripple->count.value = 2147483647;
  ripple->interval.value = 2147483647;
  ripple->growth.value = -2147483647;
  EXPECT_EQ(run(*ripple, source).width, w);
}

TEST_F(FilterFixture, RasterShiftsEachRowAlongTheWave)
{
  auto raster = make<Effect::RasterFilter>(L"ラスター");
  const int w = 8, h = 6, a = 2, p = 4;
  const Image source = ramp(w, h);
  set(raster->width, a);
  set(raster->height, p);
  set(raster->cycle, 0); // a standing wave: cycle = ((6 div 4) + 1) 4 - 3 = 5
  const Image out = run(*raster, source);
  ASSERT_EQ(out.width, w + 2 * a);
  ASSERT_EQ(out.height, h);
  const auto wave = [&](int j) { return std::sin(2 * M_PI * (j + 5) / p); };
  for (int y = 0; y < h; ++y) {
    const double s0 = wave(y - 1), s1 = wave(y + 1);
    const int lo = int(a * std::min(s0, s1) + 0.5), hi = int(a * std::max(s0, s1) + 0.5);
    for (int x = 0; x < w + 2 * a; ++x) {
      Pixel sum{0, 0, 0, 0};
      for (int i = lo; i <= hi; ++i) {
        const int sx = x - a + i;
        if (sx >= 0 && sx < w)
          for (int ch = 0; ch < 4; ++ch)
            sum[std::size_t(ch)] += source.at(sx, y)[std::size_t(ch)];
      }
      for (float& v : sum)
        v /= float(hi - lo + 1);
      ASSERT_TRUE(near(out.at(x, y), sum, 2e-3f)) << x << "," << y;
    }
  }
  // Columns make it taller; 横幅 0 is no raster; random strength stays in the span.
  raster->vertical.value = true;
  EXPECT_EQ(run(*raster, source).height, h + 2 * a);
  raster->random.value = true;
  for (const Pixel& px : run(*raster, Image(w, h, kWhite)).pixels)
    ASSERT_TRUE(px[3] >= -1e-3f && px[3] <= 1.001f);
  set(raster->width, 0);
  auto c = FilterTest::contextAtStart(scene.get());
  auto in = FilterTest::upload(source);
  EXPECT_EQ(raster->filterVideo(in, c), in);
}

TEST_F(FilterFixture, ShakeMovesTheViewTheSameWayEachTime)
{
  auto shake = make<Effect::QuakeFilter>(L"振動");
  EXPECT_TRUE(shake->randomStrength.value);
  set(shake->period, 3);
  const auto at = [&](int frame) {
    auto c = FilterTest::contextAtStart(scene.get());
    c.frame = frame;
    c.time = frame;
    shake->filterVideo(FilterTest::upload(Image(1, 1, kWhite)), c);
    return std::array<float, 3>{c.view.x, c.view.y, c.view.z};
  };
  // Through zero every third frame, the same offsets for the same frame.
  for (int frame : {0, 3, 6})
    EXPECT_NEAR(std::abs(at(frame)[0]) + std::abs(at(frame)[1]), 0, 1e-4) << frame;
  EXPECT_EQ(at(4), at(4));
  EXPECT_GT(std::abs(at(4)[0]) + std::abs(at(4)[1]), 0.01f);
  EXPECT_EQ(at(4)[2], 0) << "Z 0";
  // The random strength of frame 4 (period 1 of 3): the hash of the seed and period 1.
  const std::uint32_t seed = ((((99u << 4) ^ 0u) << 4) ^ 0u) << 8;
  const std::uint64_t u = Effect::ShakeRandom::hash(Effect::ShakeRandom::seed(std::int32_t(seed)), 1);
  const std::uint64_t r1 = Effect::ShakeRandom::next(u);
  const double phi = (4.0 / 3 - 1) * M_PI + M_PI;
  EXPECT_NEAR(at(4)[0], Effect::ShakeRandom::fraction(r1) * 10 * std::sin(phi), 1e-3);
  // Without the random strength: the sine of the phase.
  shake->randomStrength.value = false;
  EXPECT_NEAR(at(1)[0], 10 * std::sin(M_PI / 3), 1e-4);
  // Several octaves add up, halving.
  shake->complex.value = true;
  set(shake->period, 4);
  const auto complexOffset = at(1);
  EXPECT_NEAR(complexOffset[0], 10 * std::sin(M_PI / 4) + 5 * std::sin(M_PI / 2), 1e-3)
      << "the third octave at a half turn adds nothing";
}
