// The keying filters on small images: which pixels become transparent, how the edge correction
// erodes key boundaries (and only them), and the luminance key's modes.
#include <algorithm>

#include "Effect/Filter/KeyFilters.h"
#include "FilterPixelSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Pixel;
using FilterTest::premultiplied;
using RenderTest::near;

namespace {

const Pixel kGreen{0, 1, 0, 1};
const Pixel kRed{1, 0, 0, 1};

void setColor(Effect::EffectItemColor& item, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
  item.red = r;
  item.green = g;
  item.blue = b;
  item.none = 0;
}

// 6 x 6: columns 0..2 green, 3..5 red.
std::vector<Pixel> halfGreenHalfRed()
{
  std::vector<Pixel> p;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      p.push_back(x < 3 ? kGreen : kRed);
  return p;
}

Pixel scaled(const Pixel& p, float f) { return {p[0] * f, p[1] * f, p[2] * f, p[3] * f}; }

} // namespace

TEST_F(FilterFixture, ChromaKeyRemovesTheKeyColourAndWithoutOnePassesTheImage)
{
  auto& key = add<Effect::ChromaKeyFilter>(L"クロマキー");
  auto c = context();
  auto in = image(6, 6, halfGreenHalfRed());
  EXPECT_EQ(key.filterVideo(in, c), in); // no key colour chosen

  setColor(key.keyColor, 0, 255, 0);
  set(key.edge, 0);
  auto out = key.filterVideo(in, c);
  ASSERT_TRUE(out);
  ASSERT_NE(out, in);
  const auto px = GpuTest::readPixels(*out);
  for (int y = 0; y < 6; ++y) {
    EXPECT_TRUE(near(px[y * 6 + 2], {0, 0, 0, 0})) << y;
    EXPECT_TRUE(near(px[y * 6 + 3], kRed)) << y;
  }
}

TEST_F(FilterFixture, ChromaKeyNearTheKeyFadesAndItsCorrectionsActOnWhatIsLeft)
{
  // Green at half its saturation, same hue and luminance: s = keyS / 2, so the saturation
  // distance m.x is 0.5 and the weight w = 8 (keyS / 2 - 96 / 256 keyS) = 0.534 (keyS = 0.534).
  const auto rgb = FilterTest::toRgb(0.587f, -0.331f / 2, -0.419f / 2);
  const Pixel half = premultiplied(rgb[0], rgb[1], rgb[2], 1);
  struct Case {
    bool transparency, color;
    Pixel expected;
  } cases[] = {
      {false, false, scaled(half, 0.534f)},
      {true, false, scaled(half, 0.534f * 0.5f)},
      // The spill correction pushes U V from the key's by 1 / m.x: to 0 here, grey of the same Y.
      {false, true, scaled({0.587f, 0.587f, 0.587f, 1}, 0.534f)},
  };
  for (const Case& k : cases) {
    auto& key = add<Effect::ChromaKeyFilter>(L"クロマキー");
    setColor(key.keyColor, 0, 255, 0);
    set(key.edge, 0);
    key.transparencyCorrection.value = k.transparency;
    key.colorCorrection.value = k.color;
    auto c = context();
    auto out = key.filterVideo(solidImage(2, 2, half), c);
    EXPECT_TRUE(near(GpuTest::readPixels(*out)[3], k.expected, 0.02f)) << k.transparency << k.color;
  }
}

TEST_F(FilterFixture, KeyEdgeCorrectionErodesTheKeyBoundaryButNoImageBorder)
{
  // Kept weight next to the boundary: (S / (2R + 1)^2 - 1) R + 1 with S the kept pixels of the
  // square; outside the image counts as the edge pixel, so the top row and the right column
  // erode no more than the rows inside. The chroma key's colour correction leaves pure key and
  // far colours as they are, so with it (the combine pass) the key gives what it gives without
  // (the multiplying blend).
  struct Case {
    int radius;
    float atBoundary, nextToIt, atRightEdge;
  } cases[] = {{1, 6.0f / 9, 1, 1}, {2, 0.2f, 0.6f, 1}};
  for (const int road : {0, 1, 2})
    for (const Case& k : cases) {
      const bool chroma = road < 2;
      auto c = context();
      auto in = image(6, 6, halfGreenHalfRed());
      Effect::VideoImage out;
      if (chroma) {
        auto& key = add<Effect::ChromaKeyFilter>(L"クロマキー");
        setColor(key.keyColor, 0, 255, 0);
        set(key.edge, k.radius);
        key.colorCorrection.value = road == 1;
        out = key.filterVideo(in, c);
      } else {
        auto& key = add<Effect::ColorKeyFilter>(L"カラーキー");
        setColor(key.keyColor, 0, 255, 0);
        set(key.edge, k.radius);
        out = key.filterVideo(in, c);
        EXPECT_EQ(out, in); // keyed in place
      }
      ASSERT_TRUE(out);
      const auto px = GpuTest::readPixels(*out);
      for (int y : {0, 2, 5}) {
        const auto where = ::testing::Message()
                           << (chroma ? "chroma" : "colour") << road << " R" << k.radius << " y" << y;
        EXPECT_TRUE(near(px[y * 6 + 2], {0, 0, 0, 0})) << where;
        EXPECT_TRUE(near(px[y * 6 + 3], scaled(kRed, k.atBoundary))) << where;
        EXPECT_TRUE(near(px[y * 6 + 4], scaled(kRed, k.nextToIt))) << where;
        EXPECT_TRUE(near(px[y * 6 + 5], scaled(kRed, k.atRightEdge))) << where;
      }
    }

  // An image without the key colour stays whole at the largest corrections.
  for (const bool chroma : {true, false}) {
    auto c = context();
    auto in = solidImage(17, 15, kRed);
    Effect::VideoImage out;
    if (chroma) {
      auto& key = add<Effect::ChromaKeyFilter>(L"クロマキー");
      setColor(key.keyColor, 0, 255, 0);
      set(key.edge, 8);
      out = key.filterVideo(in, c);
    } else {
      auto& key = add<Effect::ColorKeyFilter>(L"カラーキー");
      setColor(key.keyColor, 0, 255, 0);
      set(key.edge, 80);
      out = key.filterVideo(in, c);
    }
    const auto px = GpuTest::readPixels(*out);
    for (std::size_t i = 0; i < px.size(); ++i)
      ASSERT_TRUE(near(px[i], kRed)) << (chroma ? "chroma " : "colour ") << i % 17 << "," << i / 17;
  }
}

TEST_F(FilterFixture, ChromaKeyEdgeCorrectionCountsEverySquareAcrossAWholeImage)
{
  // 150 x 250, wider and taller than the pieces the image is keyed in, of pure key and pure red
  // pixels at random (some half transparent): a kept pixel's weight is 1, so its share is
  // max(0, (n / (2R + 1)^2 - 1) R + 1) with n the kept pixels of its square, the coordinates
  // clamped to the image. All three roads give it (colour and transparency correction leave
  // these colours alone).
  const int w = 150, h = 250;
  std::vector<Pixel> in;
  std::vector<bool> kept;
  std::uint32_t seed = 12345;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const bool red = (seed >> 16) % 3 != 0;
    const float a = (seed >> 8) % 5 == 0 ? 0.5f : 1.0f;
    kept.push_back(red);
    in.push_back(scaled(red ? kRed : kGreen, a));
  }
  const auto at = [&](int x, int y) { return std::size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1); };
  for (const int radius : {1, 4, 8})
    for (const int road : {0, 1, 2}) {
      auto& key = add<Effect::ChromaKeyFilter>(L"クロマキー");
      setColor(key.keyColor, 0, 255, 0);
      set(key.edge, radius);
      key.colorCorrection.value = road == 1;
      key.transparencyCorrection.value = road == 2;
      auto c = context();
      auto out = key.filterVideo(image(w, h, in), c);
      ASSERT_TRUE(out);
      const auto px = GpuTest::readPixels(*out);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int n = 0;
          for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
              n += kept[at(x + dx, y + dy)] ? 1 : 0;
          const float side = float(2 * radius + 1);
          const float share = kept[at(x, y)] ? std::max(0.0f, (float(n) / (side * side) - 1) * radius + 1) : 0.0f;
          const auto i = at(x, y);
          if (!near(px[i], scaled(in[i], share), 2e-3f) && ++wrong <= 3)
            ADD_FAILURE() << "R" << radius << " road " << road << " at " << x << "," << y;
        }
      EXPECT_EQ(wrong, 0) << "R" << radius << " road " << road;
    }
}

TEST_F(FilterFixture, ColorKeyWithoutCorrectionCopiesTheMap)
{
  auto& key = add<Effect::ColorKeyFilter>(L"カラーキー");
  auto c = context();
  auto in = image(6, 6, halfGreenHalfRed());
  EXPECT_EQ(key.filterVideo(in, c), in);
  EXPECT_TRUE(near(GpuTest::readPixels(*in)[0], kGreen)); // no key colour: untouched

  setColor(key.keyColor, 0, 255, 0);
  set(key.edge, 0);
  auto out = key.filterVideo(in, c);
  const auto px = GpuTest::readPixels(*out);
  for (int y = 0; y < 6; ++y) {
    EXPECT_TRUE(near(px[y * 6], {0, 0, 0, 0}));
    EXPECT_TRUE(near(px[y * 6 + 3], kRed));
  }
}

TEST_F(FilterFixture, LuminanceKeyModes)
{
  // Straight greys Y = 0.3, 0.45, 0.5, 0.6, 0.8, the last but one at alpha 0.5; 基準輝度 2048
  // (0.5), 輝度範囲 1024 (0.25): q = (Y - 0.5) / 0.25 = -0.8, -0.2, 0, 0.4, 1.2.
  const float greys[5] = {0.3f, 0.45f, 0.5f, 0.6f, 0.8f};
  std::vector<Pixel> pixels;
  for (int i = 0; i < 5; ++i)
    pixels.push_back(premultiplied(greys[i], greys[i], greys[i], i == 3 ? 0.5f : 1.0f));
  struct Case {
    int type;
    float range;
    float f[5];
  } cases[] = {
      {0, 1024, {0.2f, 0.8f, 1, 1, 1}},
      {1, 1024, {1, 1, 1, 0.6f, 0}},
      {2, 1024, {0.2f, 0.8f, 1, 0.6f, 0}},
      {3, 1024, {1, 1, 1, 1, 0}},
      {4, 1024, {0.8f, 0.2f, 0, 0.4f, 1}},
      {5, 1024, {0, 0, 0, 0, 1}},
      {6, 1024, {0, 0, 0, 0, 0}},
      // 輝度範囲 0 is a hard threshold at 基準輝度 (here 2100, between the greys).
      {0, 0, {0, 0, 0, 1, 1}},
      {1, 0, {1, 1, 1, 0, 0}},
      {2, 0, {0, 0, 0, 0, 0}},
      {3, 0, {0, 0, 0, 0, 0}},
      {4, 0, {1, 1, 1, 1, 1}},
      {5, 0, {1, 1, 1, 1, 1}},
  };
  for (const Case& k : cases) {
    auto& key = add<Effect::LuminanceKeyFilter>(L"ルミナンスキー");
    key.mode.value = k.type;
    set(key.range, k.range);
    set(key.level, k.range > 0 ? 2048 : 2100);
    auto c = context();
    auto out = key.filterVideo(image(5, 1, pixels), c);
    const auto px = GpuTest::readPixels(*out);
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(near(px[i], scaled(pixels[i], k.f[i]))) << "type " << k.type << " range " << k.range << " #" << i;
  }
}
