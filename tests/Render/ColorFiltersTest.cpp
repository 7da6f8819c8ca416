// The colour filters and the clipping on small images, the extended colour walk, and the clipping
// through the render road (what is left stays where it was on screen).
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Filter/ClipFilter.h"
#include "FilterPixelSupport.h"
#include "TestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Pixel;
using FilterTest::premultiplied;
using FilterTest::toRgb;
using RenderTest::near;

namespace {

void setColor(Effect::EffectItemColor& item, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
  item.red = r;
  item.green = g;
  item.blue = b;
  item.none = 0;
}

Pixel straight(const std::array<float, 3>& c, float a) { return premultiplied(c[0], c[1], c[2], a); }

// Sets 色調補正's items from a case of the tables.
template <class Case>
Effect::ColorFilter& setCorrection(Effect::ColorFilter& filter, const Case& k)
{
  const std::pair<Effect::EffectItemNumber*, double> items[] = {{&filter.brightness, k.brightness},
                                                                {&filter.contrast, k.contrast},
                                                                {&filter.hue, k.hue},
                                                                {&filter.luminance, k.luminance},
                                                                {&filter.saturation, k.saturation}};
  for (const auto& [item, value] : items)
    for (int i = 0; i < item->pointCount(); ++i)
      item->setValue(value, i);
  filter.saturate.value = k.saturate;
  return filter;
}

// An input with one colour item, for the extended colour walk.
class ColorInput : public Effect::EffectClass<ColorInput> {
public:
  ColorInput() : EffectClass(L"色つき入力テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  Effect::EffectItemColor color{&items, L"色", 1, 2, 3};
};

} // namespace

TEST_F(FilterFixture, ColorCorrectionTable)
{
  // Straight (0.2, 0.5, 0.8) at alpha 0.5 (Y = 0.4445), and a transparent texel copied as it is.
  struct Case {
    double brightness, contrast, hue, luminance, saturation;
    bool saturate;
    std::array<float, 3> expected;
  } cases[] = {
      {100, 100, 0, 100, 100, true, {0.2f, 0.5f, 0.8f}},
      {200, 100, 0, 100, 100, true, {1, 1, 1}},
      {200, 100, 0, 100, 100, false, {1.2f, 1.5f, 1.8f}},
      {50, 100, 0, 100, 100, true, {0, 0, 0.3f}},
      {100, 200, 0, 100, 100, true, {0, 0.5f, 1}},
      {100, 100, 0, 100, 0, true, {0.4445f, 0.4445f, 0.4445f}},
      {100, 100, 180, 100, 100, true, {0.689f, 0.389f, 0.089f}},   // U V negated: 2Y - c
      {100, 100, 0, 50, 100, true, {0, 0.2778f, 0.5778f}},         // c - Y / 2
      {100, 100, 90, 100, 100, true, {0.7259f, 0.2412f, 0.7534f}}, // U' = -V, V' = U
      // Every step at once (Y x 0.8, U V turned and x 1.2, x 1.5 + 0.3), unclamped and clamped.
      {120, 150, 90, 80, 120, false, {1.0899f, 0.2175f, 1.1393f}},
      {120, 150, -30, 80, 120, true, {0, 0.8527f, 0.8598f}},
  };
  const Pixel transparent{0.3f, 0.2f, 0.1f, 0};
  for (const Case& k : cases) {
    auto& filter = setCorrection(add<Effect::ColorFilter>(L"色調補正"), k);
    auto c = context();
    auto out = filter.filterVideo(image(2, 1, {premultiplied(0.2f, 0.5f, 0.8f, 0.5f), transparent}), c);
    const auto px = GpuTest::readPixels(*out);
    const auto where = ::testing::Message() << k.brightness << " " << k.contrast << " " << k.hue << " " << k.luminance
                                            << " " << k.saturation << " " << k.saturate;
    EXPECT_TRUE(near(px[0], straight(k.expected, 0.5f))) << where;
    EXPECT_TRUE(near(px[1], transparent)) << where;
  }
}

TEST_F(FilterFixture, ColorCorrectionInPlaceGivesWhatTheTexturePassGives)
{
  if (!GpuTest::service().framebufferFetch)
    GTEST_SKIP() << "no framebuffer fetch";
  // Values over the half floats' range: fine mantissas, negatives, ones below the normal range,
  // colour above alpha, alpha at and around the transparent cut, on a side that fills no tile.
  const std::uint32_t w = 37, h = 19;
  std::vector<Pixel> pixels;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const float v = float((x * 2654435761u + y * 40503u) % 65521u) / 65521.0f;
      const float a = (x + y) % 5 == 0 ? 0.0f : (x + y) % 5 == 1 ? 0.001f * v * 2 : v;
      pixels.push_back({v * a, (2 * v - 1) * a, v * 1e-5f, a});
    }
  pixels[1] = {1.5f, 0.25f, 0.75f, 0.5f};
  const struct {
    double brightness, contrast, hue, luminance, saturation;
    bool saturate;
  } cases[] = {{100, 100, 0, 100, 100, true}, {120, 150, -30, 80, 120, true}, {60, 180, 45, 130, 30, false}};
  for (const auto& k : cases) {
    auto& filter = setCorrection(add<Effect::ColorFilter>(L"色調補正"), k);
    auto c = context();
    const auto source = image(w, h, pixels);
    const auto inPlace = GpuTest::readPixels(*filter.filterVideo(source, c));
    Effect::ColorFilter::setInPlace(false);
    const auto sampled = GpuTest::readPixels(*filter.filterVideo(source, c));
    Effect::ColorFilter::setInPlace(true);
    EXPECT_EQ(inPlace, sampled) << k.brightness << " " << k.contrast << " " << k.hue;
  }
}

TEST_F(FilterFixture, MonochromeTintsTowardsTheColour)
{
  // Straight green at alpha 1 and blue at alpha 0.5, tinted red (U -0.169, V 0.5).
  const auto green = FilterTest::toYuv(0, 1, 0);
  const auto blue = FilterTest::toYuv(0, 0, 0.5f); // premultiplied
  struct Case {
    double strength;
    bool keep;
    Pixel first, second;
  } cases[] = {
      {100, true, straight(toRgb(green[0], -0.169f, 0.5f), 1), {0, 0, 0, 0.5f}},
      {100, false, {1, 0, 0, 1}, {0.5f, 0, 0, 0.5f}},
      {50, false, {0.5f, 0.5f, 0, 1}, {0.25f, 0, 0.25f, 0.5f}},
  };
  const auto blueKept = toRgb(blue[0], -0.169f * 0.5f, 0.5f * 0.5f);
  cases[0].second = {blueKept[0], blueKept[1], blueKept[2], 0.5f};
  for (const Case& k : cases) {
    auto& filter = add<Effect::MonochromeFilter>(L"単色化");
    setColor(filter.color, 255, 0, 0);
    set(filter.strength, k.strength);
    filter.keepLuminance.value = k.keep;
    auto c = context();
    auto out = filter.filterVideo(image(2, 1, {{0, 1, 0, 1}, {0, 0, 0.5f, 0.5f}}), c);
    const auto px = GpuTest::readPixels(*out);
    EXPECT_TRUE(near(px[0], k.first)) << k.strength << k.keep;
    EXPECT_TRUE(near(px[1], k.second)) << k.strength << k.keep;
  }
}

TEST_F(FilterFixture, ColorChangeRecoloursTheKeyColourAndNeverMakesItTransparent)
{
  auto& filter = add<Effect::ColorChangeFilter>(L"特定色域変換");
  auto c = context();
  auto in = image(3, 1, {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}});
  EXPECT_EQ(filter.filterVideo(in, c), in); // 変換前の色 unset
  setColor(filter.before, 0, 255, 0);
  filter.after.none = 1;
  EXPECT_EQ(filter.filterVideo(in, c), in); // 変換後の色 unset
  setColor(filter.after, 255, 0, 0);

  // Green takes red's U V and Y x 0.299 / 0.587: red itself; red, far from green, stays.
  set(filter.edge, 0);
  auto px = GpuTest::readPixels(*filter.filterVideo(in, c));
  EXPECT_TRUE(near(px[0], {1, 0, 0, 1}));
  EXPECT_TRUE(near(px[1], {1, 0, 0, 1}));
  EXPECT_TRUE(near(px[2], {0, 0, 0, 0}));

  // With edge correction the converted side stays opaque and the kept side next to it takes
  // 1/3 of the conversion: Y'' = w (Y - Yt) + Yt with w = 6/9, Yt = 0.299 x 0.299 / 0.587.
  std::vector<Pixel> halves;
  for (int i = 0; i < 36; ++i)
    halves.push_back(i % 6 < 3 ? Pixel{0, 1, 0, 1} : Pixel{1, 0, 0, 1});
  set(filter.edge, 1);
  px = GpuTest::readPixels(*filter.filterVideo(image(6, 6, halves), c));
  const float yt = 0.299f * 0.299f / 0.587f;
  const Pixel boundary = straight(toRgb(6.0f / 9 * (0.299f - yt) + yt, -0.169f, 0.5f), 1);
  for (int y : {0, 3, 5}) {
    EXPECT_TRUE(near(px[y * 6 + 2], {1, 0, 0, 1})) << y;
    EXPECT_TRUE(near(px[y * 6 + 3], boundary)) << y;
    EXPECT_TRUE(near(px[y * 6 + 5], {1, 0, 0, 1})) << y;
  }

  // Without the registered chroma key the filter cannot make its map.
  Effect::ColorChangeFilter alone;
  alone.createCommonResource();
  setColor(alone.before, 0, 255, 0);
  EXPECT_EQ(TestSupport::exceptionText([&] { alone.filterVideo(in, c); }),
            "default effect not found\n\n[Place]\nEffect::EffectService::getDefaultEffect()");
}

TEST_F(FilterFixture, ExtendedColorsServeTheColourItemsOfTheEffectBeforeThem)
{
  auto& change = add<Effect::ColorChangeFilter>(L"特定色域変換");
  setColor(change.before, 9, 9, 9);
  auto& first = add<Effect::ExpandedColorFilter>(L"拡張色設定");
  auto& second = add<Effect::ExpandedColorFilter>(L"拡張色設定");
  set(first.r, 0);
  set(first.g, 0);
  set(first.b, 255);
  set(second.g, 0);
  set(second.b, 0);
  auto c = context();
  using Color = std::array<float, 4>;
  EXPECT_EQ(change.before.getColor(c), (Color{9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1})); // no flag: own
  c.flags[Render::ObjectContext::ExtendedColor] = 1;
  EXPECT_EQ(change.before.getColor(c), (Color{0, 0, 1, 1}));
  EXPECT_EQ(change.after.getColor(c), (Color{1, 0, 0, 1}));

  // A broken run: the second colour item has no extended colour of its own.
  object->chain.insert(object->chain.end() - 1, registry->createEffect(L"色調補正"));
  c = context();
  c.flags[Render::ObjectContext::ExtendedColor] = 1;
  EXPECT_EQ(change.before.getColor(c), (Color{0, 0, 1, 1}));
  EXPECT_EQ(change.after.getColor(c), (Color{1, 1, 1, 1}));

  // After an input the output in between is passed over.
  auto input = std::make_shared<ColorInput>();
  object->chain[0] = input;
  object->chain.insert(object->chain.begin() + 2, registry->createEffect(L"拡張色設定"));
  auto& served = dynamic_cast<Effect::ExpandedColorFilter&>(*object->chain[2]);
  set(served.r, 10);
  set(served.g, 20);
  set(served.b, 30);
  c = context();
  c.flags[Render::ObjectContext::ExtendedColor] = 1;
  EXPECT_EQ(input->color.getColor(c), (Color{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}));
  EXPECT_EQ(first.filterVideo(nullptr, c), nullptr); // it draws nothing itself
}

TEST_F(FilterFixture, ClipCutsTheMarginsAndKeepsWhatRemainsInPlace)
{
  std::vector<Pixel> pixels; // (x / 8, y / 8, 0, 1) on 6 x 4
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      pixels.push_back({x / 8.0f, y / 8.0f, 0, 1});
  struct Case {
    double top, bottom, left, right;
    bool moveCenter;
    int width, height; // 0: no image
    float dx, dy;
  } cases[] = {
      {1, 0, 1, 2, false, 3, 3, 0.5f, -0.5f}, {0, 1, 2, 0, true, 4, 3, 0, 0},  {0, 0, 0, 6, false, 0, 0, 0, 0},
      {0, 4, 0, 0, false, 0, 0, 0, 0},        {0, 0, 3, 3, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    auto& clip = add<Effect::ClipFilter>(L"クリッピング");
    set(clip.top, k.top);
    set(clip.bottom, k.bottom);
    set(clip.left, k.left);
    set(clip.right, k.right);
    clip.moveCenter.value = k.moveCenter;
    auto c = context();
    auto out = clip.filterVideo(image(6, 4, pixels), c);
    const auto where = ::testing::Message() << k.top << k.bottom << k.left << k.right;
    if (k.width == 0) {
      EXPECT_FALSE(out) << where;
      continue;
    }
    ASSERT_TRUE(out) << where;
    EXPECT_EQ(int(out->width()), k.width) << where;
    EXPECT_EQ(int(out->height()), k.height) << where;
    const auto px = GpuTest::readPixels(*out);
    const float l = float(k.left), t = float(k.top);
    EXPECT_TRUE(near(px.front(), {l / 8, t / 8, 0, 1})) << where;
    EXPECT_TRUE(near(px.back(), {(l + k.width - 1) / 8, (t + k.height - 1) / 8, 0, 1})) << where;
    EXPECT_FLOAT_EQ(c.view.centerX, k.dx) << where;
    EXPECT_FLOAT_EQ(c.view.centerY, k.dy) << where;
  }
  auto& none = add<Effect::ClipFilter>(L"クリッピング");
  auto c = context();
  auto in = image(6, 4, pixels);
  EXPECT_EQ(none.filterVideo(in, c), in);
}

TEST_F(FilterFixture, ClipOnScreenKeepsTheRemainingPartWhereItWas)
{
  // A 100 x 100 square at the centre (x 910..1009) with 左 20 keeps x 930..1009.
  input(*object).width = 100;
  input(*object).height = 100;
  set(add<Effect::ClipFilter>(L"クリッピング").left, 20);
  const auto frame = render(0);
  EXPECT_TRUE(near(frame.at(927, 540), RenderTest::kBlack));
  EXPECT_TRUE(near(frame.at(933, 540), RenderTest::kRed));
  EXPECT_TRUE(near(frame.at(1006, 540), RenderTest::kRed));
  EXPECT_TRUE(near(frame.at(1012, 540), RenderTest::kBlack));
}

TEST_F(FilterFixture, ColorShiftMovesTwoChannelsApartAndGrowsTheImage)
{
  // One white pixel, ずれ幅 2 at 角度 90 (dx -2, dy 0): 5 x 1. Red comes from 2 pixels to the
  // left of the unshifted place, green from 2 to the right; one channel of three carries alpha,
  // so the A kinds scale the colour by the mean alpha 1/3 and the B kinds do not.
  const float t = 1.0f / 3;
  struct Case {
    int type;
    double strength;
    Pixel at0, at2, at4;
  } cases[] = {
      {0, 100, {0, t, 0, t}, {0, 0, t, t}, {t, 0, 0, t}},
      {3, 100, {0, 1, 0, t}, {0, 0, 1, t}, {1, 0, 0, t}},
      {1, 100, {0, 0, t, t}, {0, t, 0, t}, {t, 0, 0, t}},
      {2, 100, {0, 0, t, t}, {t, 0, 0, t}, {0, t, 0, t}},
      // Half strength: halfway between the unshifted image (white at 2) and the shifted one.
      {0, 50, {0, t / 2, 0, t / 2}, {0.5f, 0.5f, 0.5f + t / 2, 0.5f + t / 2}, {t / 2, 0, 0, t / 2}},
  };
  for (const Case& k : cases) {
    auto& shift = add<Effect::ColorShiftFilter>(L"色ずれ");
    shift.kind.value = k.type;
    set(shift.distance, 2);
    set(shift.strength, k.strength);
    auto c = context();
    auto out = shift.filterVideo(solidImage(1, 1, {1, 1, 1, 1}), c);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 5u);
    ASSERT_EQ(out->height(), 1u);
    const auto px = GpuTest::readPixels(*out);
    EXPECT_TRUE(near(px[0], k.at0)) << k.type << " " << k.strength;
    EXPECT_TRUE(near(px[1], {0, 0, 0, 0})) << k.type << " " << k.strength;
    EXPECT_TRUE(near(px[2], k.at2)) << k.type << " " << k.strength;
    EXPECT_TRUE(near(px[4], k.at4)) << k.type << " " << k.strength;
  }
  // Sizes: no shift keeps the size; 10 at 90 degrees grows the width by 20 only; an unknown kind
  // passes the image on.
  auto& shift = add<Effect::ColorShiftFilter>(L"色ずれ");
  auto c = context();
  set(shift.distance, 0);
  EXPECT_EQ(shift.filterVideo(solidImage(6, 4, {1, 1, 1, 1}), c)->width(), 6u);
  set(shift.distance, 10);
  auto grown = shift.filterVideo(solidImage(6, 4, {1, 1, 1, 1}), c);
  EXPECT_EQ(grown->width(), 26u);
  EXPECT_EQ(grown->height(), 4u);
  shift.kind.value = 6;
  auto in = solidImage(6, 4, {1, 1, 1, 1});
  EXPECT_EQ(shift.filterVideo(in, c), in);
}
