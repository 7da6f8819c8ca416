// The standard filters: 透明度, 拡大率 and 回転 place the object through its view, 領域拡張 and 反転
// make new images.
#include "Effect/Filter/BasicFilters.h"
#include "FilterTestSupport.h"

using FilterTest::download;
using FilterTest::Image;
using FilterTest::Pixel;
using FilterTest::upload;
using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

// Checks filter results pixel by pixel along two routes. The view filters are pushed onto an
// object's chain and judged in a whole rendered frame, so the expected colours depend on where the
// object lands on screen. The image-making filters are taken from the registry and called directly
// through filterVideo, with a small image uploaded before and downloaded after. In the direct
// tests one effect keeps its item values from call to call, so the order of the settings matters
// and an item goes back to 0 before an unrelated one is tried.
TEST_F(RenderFixture, ViewFiltersScaleTurnAndFadeTheObject)
{
  struct Probe {
    int x, y;
    Pixel expected;
  };
  struct Case {
    const char* what;
    std::uint32_t width, height;
    std::function<void(Edit::Object&)> add;
    std::vector<Probe> probes;
  };
  // The chain keeps the effect alive. The returned reference is to the effect and not to the
  // chain's slot, so adding more filters later does not invalidate it.
  const auto addFilter = [this](Edit::Object& object, const wchar_t* name) -> Effect::EffectBase& {
    object.chain.push_back(registry->createEffect(name));
    return *object.chain.back();
  };
  // Premultiplied: 0.5 x 0.5 leaves alpha 0.25, and red falls with it.
  const Pixel quarterRed{0.25f, 0, 0, 0.25f};
  const std::vector<Case> cases = {
      {"two 透明度 of 50 leave a quarter",
       100,
       100,
       [&](Edit::Object& o) {
         // Two separate effects, so the second has to multiply the alpha the first one left;
         // overwriting it would give 0.5.
         for (int i = 0; i < 2; ++i)
           set(dynamic_cast<Effect::BasicAlpha&>(addFilter(o, L"透明度")).alpha, 50);
       },
       {{960, 540, quarterRed}, {912, 492, quarterRed}}},
      // Scale (1, 2, 2): 100 wide, 200 tall around the centre.
      {"拡大率 200 with X 50",
       100,
       100,
       [&](Edit::Object& o) {
         // The percentages multiply: 200 % x 50 % is 1 across, 200 % alone is 2 down. Around (960,
         // 540) that covers x 910 to 1009 and y 440 to 639, so the probes at y 443 and 437 lie on
         // either side of the top edge.
         auto& s = dynamic_cast<Effect::BasicScale&>(addFilter(o, L"拡大率"));
         set(s.scale, 200);
         set(s.x, 50);
       },
       {{960, 443, kRed}, {960, 636, kRed}, {960, 437, kBlack}, {905, 540, kBlack}, {1006, 540, kRed}}},
      // A quarter turn makes 100 x 40 stand 40 wide and 100 tall.
      {"回転 Z 90",
       100,
       40,
       [&](Edit::Object& o) { set(dynamic_cast<Effect::BasicAngle&>(addFilter(o, L"回転")).z, 90); },
       {{960, 493, kRed}, {960, 586, kRed}, {937, 540, kBlack}, {983, 540, kBlack}, {943, 540, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case keeps the previous case's object out of this frame.
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    auto object = solid(0, c.width, c.height, kRed);
    c.add(*object);
    const auto frame = render();
    ASSERT_EQ(frame.width, 1920);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(frame.at(p.x, p.y), p.expected)) << p.x << ", " << p.y;
  }
}

TEST_F(RenderFixture, ExpandAddsTransparentOrEdgeColouredMargins)
{
  auto effect = std::dynamic_pointer_cast<Effect::BasicExpand>(registry->createEffect(L"領域拡張"));
  ASSERT_TRUE(effect);
  Render::ObjectContext context = FilterTest::contextAtStart(scene.get());
  const Pixel edge{0, 0, 1, 1}, inside{0, 1, 0, 1};
  // Only column 0 is blue, so a filled margin shows which source texel it repeats.
  Image source(100, 50, inside);
  for (int y = 0; y < 50; ++y)
    source.at(0, y) = edge;

  auto same = upload(source);
  // Compares the handles, so an equal copy would fail here.
  EXPECT_EQ(effect->filterVideo(same, context), same) << "no margin: the image itself";

  set(effect->left, 10);
  set(effect->top, 2.4); // rounded to 2
  for (bool fill : {false, true}) {
    effect->fill.value = fill;
    auto out = effect->filterVideo(upload(source), context);
    ASSERT_TRUE(out);
    const Image image = download(*out);
    ASSERT_EQ(image.width, 110);
    ASSERT_EQ(image.height, 52);
    // Source column 0 now lies at x = 10, behind the left margin of 10.
    EXPECT_TRUE(near(image.at(10, 30), edge)) << fill;
    EXPECT_TRUE(near(image.at(60, 30), inside)) << fill;
    EXPECT_TRUE(near(image.at(3, 30), fill ? edge : kBlack)) << fill;
    // Row 0 is in the top margin above source column 50, so filling repeats green here, while the
    // left margin repeats blue.
    EXPECT_TRUE(near(image.at(60, 0), fill ? inside : kBlack)) << fill;
  }
}

TEST_F(RenderFixture, InvertFlipsAndInvertsLuminanceHueAndAlpha)
{
  auto effect = std::dynamic_pointer_cast<Effect::BasicInvert>(registry->createEffect(L"反転"));
  ASSERT_TRUE(effect);
  Render::ObjectContext context = FilterTest::contextAtStart(scene.get());
  // Four different texels, so that each result can be traced to one source corner.
  const Pixel a{1, 0, 0, 1}, b{0, 1, 0, 1}, c{0, 0, 1, 1}, d{0.125f, 0.125f, 0.125f, 0.5f};
  Image quad(2, 2);
  quad.at(0, 0) = a;
  quad.at(1, 0) = b;
  quad.at(0, 1) = c;
  quad.at(1, 1) = d;

  effect->flipHorizontal.value = 1;
  Image out = download(*effect->filterVideo(upload(quad), context));
  EXPECT_TRUE(near(out.at(0, 0), b));
  EXPECT_TRUE(near(out.at(1, 1), c));
  // The horizontal flip is still on: both together turn the image by half, which brings d from (1,
  // 1) to (0, 0).
  effect->flipVertical.value = 1;
  out = download(*effect->filterVideo(upload(quad), context));
  EXPECT_TRUE(near(out.at(0, 0), d));
  EXPECT_TRUE(near(out.at(1, 0), c));
  // With the flips off, the colour checks below can read each texel at its source position.
  effect->flipHorizontal.value = effect->flipVertical.value = 0;

  // Straight grey 0.25 at alpha 0.5: luminance 0.75, premultiplied 0.375. Hue of red: U and V
  // negated (Y 0.299, U 0.169, V -0.5), unclamped.
  effect->invertLuminance.value = 1;
  out = download(*effect->filterVideo(upload(quad), context));
  EXPECT_TRUE(near(out.at(1, 1), {0.375f, 0.375f, 0.375f, 0.5f}));
  effect->invertLuminance.value = 0;
  effect->invertHue.value = 1;
  out = download(*effect->filterVideo(upload(quad), context));
  // About (-0.402, 0.598, 0.598). The negative red survives only if neither the filter nor the
  // image format clamps at zero.
  EXPECT_TRUE(near(out.at(0, 0), {0.299f - 0.701f, 0.299f - 0.344f * 0.169f + 0.357f, 0.299f + 1.772f * 0.169f, 1}));
  effect->invertHue.value = 0;

  // Transparent becomes opaque white; alpha 0.5 stays; opaque becomes transparent.
  Image alpha(3, 1);
  alpha.at(0, 0) = {0, 0, 0, 0};
  alpha.at(1, 0) = d;
  alpha.at(2, 0) = a;
  effect->invertAlpha.value = 1;
  out = download(*effect->filterVideo(upload(alpha), context));
  EXPECT_TRUE(near(out.at(0, 0), {1, 1, 1, 1}));
  EXPECT_TRUE(near(out.at(1, 0), d));
  EXPECT_TRUE(near(out.at(2, 0), {0, 0, 0, 0}));
}
