// インターレース解除, エッジ抽出, シャープ and グラデーション on small images against their formulas.
#include <cmath>

#include "Edit/UpdateSection.h"
#include "Effect/Filter/PixelFilters.h"
#include "Effect/Item/EffectEvent.h"
#include "FilterTestSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Image;
using FilterTest::Pixel;
using RenderTest::near;

namespace {

const Pixel kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};

Image column(const std::vector<float>& reds)
{
  Image image(1, int(reds.size()));
  for (std::size_t i = 0; i < reds.size(); ++i)
    image.pixels[i] = {reds[i], 0, 0, 1};
  return image;
}

} // namespace

TEST_F(FilterFixture, DeinterlaceRebuildsTheOtherField)
{
  auto filter = make<Effect::DeinterlaceFilter>(L"インターレース解除");
  const Image rows = column({0.1f, 0.2f, 0.3f, 0.4f});
  const struct {
    int method;
    std::vector<float> reds;
  } cases[] = {{0, {0.1f, 0.2f, 0.3f, 0.35f}}, {1, {0.15f, 0.2f, 0.3f, 0.4f}}, {2, {0.125f, 0.2f, 0.3f, 0.375f}}};
  for (const auto& k : cases) {
    filter->method.value = k.method;
    const Image out = run(*filter, rows);
    for (int y = 0; y < 4; ++y)
      EXPECT_TRUE(near(out.at(0, y), {k.reds[std::size_t(y)], 0, 0, 1}, 1e-3f)) << k.method << " row " << y;
  }
  // One row of the other field: the mean of its clamped neighbours is itself.
  filter->method.value = 1;
  EXPECT_TRUE(near(run(*filter, column({0.6f})).at(0, 0), {0.6f, 0, 0, 1}, 1e-3f));
}

TEST_F(FilterFixture, EdgeExtractionColoursTheGradient)
{
  auto edge = make<Effect::EdgeFilter>(L"エッジ抽出");
  EXPECT_TRUE(edge->luminance.value);
  edge->color.fromString("00ff00");
  set(edge->strength, 10); // ratio 0.1: the strengths stay below 1
  // Opaque black on the left, opaque red on the right: the columns either side of the step see
  // three texels of difference in x.
  Image step(4, 3, {0, 0, 0, 1});
  for (int y = 0; y < 3; ++y)
    for (int x = 2; x < 4; ++x)
      step.at(x, y) = {1, 0, 0, 1};
  const double y = 0.299, u = 0.169, v = 0.5;
  const struct {
    bool luminance, alpha;
    double e;
  } cases[] = {{true, false, 3 * y}, {false, true, 0}, {false, false, 3 * (y + u + v)}, {true, true, 3 * y}};
  for (const auto& k : cases) {
    edge->luminance.value = k.luminance;
    edge->alpha.value = k.alpha;
    const Image out = run(*edge, step);
    const float s = float(std::min(k.e * 0.1, 1.0));
    for (int x : {1, 2})
      EXPECT_TRUE(near(out.at(x, 1), {0, s, 0, s}, 2e-3f)) << k.luminance << k.alpha << " x " << x;
    EXPECT_TRUE(near(out.at(0, 1), kNone, 1e-3f));
  }
  // A threshold above the strength's reach leaves nothing.
  set(edge->threshold, 100);
  edge->luminance.value = true;
  edge->alpha.value = false;
  EXPECT_TRUE(near(run(*edge, step).at(1, 1), kNone, 1e-3f));

  // The two checks exclude each other: switching one on switches the other off.
  edge->alpha.value = 1;
  Effect::EffectEvent event;
  event.code = Effect::kItemChanged;
  event.argument.pointer = &edge->alpha;
  EXPECT_TRUE(edge->itemEvent(event));
  EXPECT_FALSE(edge->luminance.value);
  EXPECT_TRUE(edge->alpha.value);
}

TEST_F(FilterFixture, SharpenPushesAwayFromTheBlur)
{
  auto sharpen = make<Effect::ShapeFilter>(L"シャープ");
  Image row(3, 1);
  row.at(0, 0) = {0.2f, 0, 0, 1};
  row.at(1, 0) = {0.5f, 0, 0, 1};
  row.at(2, 0) = {0.8f, 0, 0, 1};
  // Radius 1 with clamped edges blurs the row to 0.3, 0.5, 0.7.
  set(sharpen->range, 1);
  const struct {
    double strength;
    float reds[3];
  } cases[] = {{100, {0.1f, 0.5f, 0.9f}}, {800, {0, 0.5f, 1}}, {0, {0.2f, 0.5f, 0.8f}}};
  for (const auto& k : cases) {
    set(sharpen->strength, k.strength);
    const Image out = run(*sharpen, row);
    for (int x = 0; x < 3; ++x)
      EXPECT_TRUE(near(out.at(x, 0), {k.reds[x], 0, 0, 1}, 2e-3f)) << k.strength << " x " << x;
  }
  // Range 0: the blur is the image, so nothing changes.
  set(sharpen->range, 0);
  set(sharpen->strength, 800);
  EXPECT_LT(FilterTest::maxDifference(run(*sharpen, row), row), 1e-3f);
}

TEST_F(FilterFixture, GradationPaintsInsideTheImage)
{
  auto gradation = make<Effect::GradationFilter>(L"グラデーション");
  EXPECT_TRUE(gradation->endColor.none);
  gradation->startColor.fromString("ff0000");
  gradation->endColor.fromString("0000ff");
  set(gradation->width, 0); // a line of width 0 + 1: the upper half start, the lower half end
  const Image half(1, 8, {0.5f, 0.5f, 0.5f, 0.5f});
  Image out = run(*gradation, half);
  for (int y = 0; y < 8; ++y)
    EXPECT_TRUE(near(out.at(0, y), y < 4 ? Pixel{0.5f, 0, 0, 0.5f} : Pixel{0, 0, 0.5f, 0.5f}, 2e-3f)) << y;
  // Half strength keeps half of the image under it.
  set(gradation->strength, 50);
  out = run(*gradation, half);
  EXPECT_TRUE(near(out.at(0, 0), {0.5f, 0.25f, 0.25f, 0.5f}, 2e-3f));
  // A circle of width 0 is a hard step at the centre, never 0 / 0; both colours empty change nothing.
  set(gradation->strength, 100);
  gradation->shape.value = 1;
  out = run(*gradation, Image(3, 3, kWhite));
  for (const Pixel& p : out.pixels)
    for (float c : p)
      ASSERT_TRUE(std::isfinite(c));
  EXPECT_TRUE(near(out.at(0, 0), {0, 0, 1, 1}, 2e-3f));
  gradation->startColor.fromString("");
  gradation->endColor.fromString("");
  EXPECT_LT(FilterTest::maxDifference(run(*gradation, half), half), 1e-3f);
}
