// The blur routine against a CPU box-blur reference, both of its paths, and the ぼかし filter.
#include <random>

#include "Effect/Filter/BlurFilters.h"
#include "FilterTestSupport.h"
#include "LogCapture.h"

using Effect::BokashiFilter;
using FilterTest::download;
using FilterTest::Image;
using FilterTest::maxDifference;
using FilterTest::Pixel;
using FilterTest::upload;

namespace {

// One box of radius k along the axis: mode 0 grows by 2k and sums source -2k..0 around the shifted
// position, mode 1 sums -k..k with transparent outside, mode 2 with the coordinates clamped.
Image referenceBox(const Image& src, int axis, int k, int mode)
{
  // Reached in normal use: a radius of 1 splits into boxes of 1 and 0, and the second must change
  // nothing.
  if (k <= 0)
    return src;
  const int grow = mode == 0 ? 2 * k : 0;
  Image out(src.width + (axis == 0 ? grow : 0), src.height + (axis == 1 ? grow : 0));
  const auto texel = [&](int x, int y) -> Pixel {
    if (mode == 2) {
      x = std::clamp(x, 0, src.width - 1);
      y = std::clamp(y, 0, src.height - 1);
    } else if (x < 0 || y < 0 || x >= src.width || y >= src.height) {
      return {0, 0, 0, 0};
    }
    return src.at(x, y);
  };
  // With growth, output x averages source x - 2k to x, which moves the content by k and leaves k
  // new texels on each side. For k = 1 and width 3 the output is 5 wide; its first texel reads -2
  // to 0, its last 2 to 4.
  const int first = mode == 0 ? -2 * k : -k;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Summed in double, so that rounding over hundreds of samples does not use up the tests'
      // tolerance.
      double sum[4] = {0, 0, 0, 0};
      for (int i = first; i <= first + 2 * k; ++i) {
        const Pixel p = axis == 0 ? texel(x + i, y) : texel(x, y + i);
        for (int c = 0; c < 4; ++c)
          sum[c] += p[std::size_t(c)];
      }
      // The divisor stays 2k + 1 even where samples fall outside, so modes 0 and 1 fade towards
      // the border, while mode 2 keeps a solid image solid.
      for (int c = 0; c < 4; ++c)
        out.at(x, y)[std::size_t(c)] = float(sum[c] / (2 * k + 1));
    }
  return out;
}

// Splits each axis radius into two boxes, the larger first: 7 becomes 4 and 3. Together they reach
// as far as the full radius, so mode 0 grows by 14 in all. The order of the halves matters for odd
// radii, because modes 1 and 2 cut off what spreads past the border between the passes.
Image referenceBlur(Image image, int r, double aspect, int mode)
{
  int rh = r, rv = r;
  // A positive aspect shortens the vertical radius, a negative one the horizontal, truncated to
  // whole texels. Radius 7 at 0.5 gives int(3.5) = 3 down and 7 across; at 1 the vertical passes
  // vanish.
  if (aspect > 0)
    rv = std::max(0, int((1 - aspect) * r));
  if (aspect < 0)
    rh = std::max(0, int((1 + aspect) * r));
  image = referenceBox(image, 1, rv - rv / 2, mode);
  image = referenceBox(image, 0, rh - rh / 2, mode);
  image = referenceBox(image, 1, rv / 2, mode);
  return referenceBox(image, 0, rh / 2, mode);
}

Image randomImage(int w, int h)
{
  // The fixed seed gives the same image on each call, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  Image image(w, h);
  for (Pixel& p : image.pixels) {
    // About a fifth of the texels become fully transparent. The colours below are multiplied by
    // this alpha, so none exceeds it, as premultiplied pixels require.
    const float a = unit(random) < 0.2f ? 0.0f : unit(random);
    p = {unit(random) * a, unit(random) * a, unit(random) * a, a};
  }
  return image;
}

class BlurRoutine : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    blur = FilterTest::prototype<BokashiFilter>(L"ぼかし");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use blur without
    // a null check.
    ASSERT_TRUE(blur && blur->hasCommonResource());
  }
  std::shared_ptr<BokashiFilter> blur;
};

} // namespace

TEST_F(BlurRoutine, MatchesTheTentOfTwoBoxesPerAxisForEveryRadiusAspectAndEdgeMode)
{
  const Image source = randomImage(37, 23);
  // Covers no blur, a single box (1), uneven halves (7 and 99) and windows far wider than the 37 x
  // 23 source (250).
  for (int r : {0, 1, 4, 7, 99, 100, 250})
    for (double aspect : {0.0, 0.5, -0.5, 1.0, -1.0})
      for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "r " << r << " aspect " << aspect << " mode " << mode);
        auto image = upload(source);
        auto out = blur->blur(image, r, float(aspect), mode);
        ASSERT_TRUE(out);
        if (r == 0) {
          EXPECT_EQ(out, image) << "radius 0 returns the image itself";
          continue;
        }
        EXPECT_LE(maxDifference(download(*out), referenceBlur(source, r, aspect, mode)), 2e-3f);
      }
}

TEST_F(BlurRoutine, PixelPassesAndRunningSumsGiveTheSameImage)
{
  const Image source = randomImage(37, 23);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    // Each path gets its own upload, so neither can start from an image the other has touched.
    auto pixel = blur->blur(upload(source), 100, 0, mode, BokashiFilter::Path::Pixel);
    auto compute = blur->blur(upload(source), 100, 0, mode, BokashiFilter::Path::Compute);
    ASSERT_TRUE(pixel && compute);
    const Image reference = referenceBlur(source, 100, 0, mode);
    // Pixel is tied to the reference only through compute, so it may differ from it by up to 4e-3.
    EXPECT_LE(maxDifference(download(*pixel), download(*compute)), 2e-3f);
    EXPECT_LE(maxDifference(download(*compute), reference), 2e-3f);
  }
}

TEST_F(BlurRoutine, GrowBlursOnceAlongEachAxis)
{
  const Image source = randomImage(9, 5);
  for (int r : {3, 200}) {
    auto out = blur->blurGrow(upload(source), r);
    ASSERT_TRUE(out);
    // One box of the full radius per axis, not two halves: for r = 3 the 9 x 5 source becomes 9 x
    // 11, then 15 x 11.
    const Image reference = referenceBox(referenceBox(source, 1, r, 0), 0, r, 0);
    EXPECT_LE(maxDifference(download(*out), reference), 2e-3f) << r;
  }
}

TEST_F(BlurRoutine, AnImageThatWouldGrowPastTheLargestSideIsNotMade)
{
  // Must exist before the first blur, or the single warning would be missed.
  TestSupport::LogCapture log;
  auto wide = Effect::VideoImage(Media::ResourceBuffer::create(16000, 2, 10));
  EXPECT_FALSE(blur->blur(wide, 250, 0, 0));
  // The second refusal must return no image as well, but add no warning.
  EXPECT_FALSE(blur->blur(wide, 250, 0, 0));
  // Fatal on a wrong count, since the next line reads entry 0.
  ASSERT_EQ(log.at("WARN").size(), 1u) << "once for the effect";
  EXPECT_EQ(log.at("WARN")[0].text, "image too large, not drawn [ぼかし] 16500x502");
  // The same blur keeping the size is drawn.
  EXPECT_TRUE(blur->blur(wide, 250, 0, 2));
}

TEST_F(BlurRoutine, TheFilterGrowsKeepsItsSizeWithEdgeColoursAndWeightsLight)
{
  auto effect = std::dynamic_pointer_cast<BokashiFilter>(registry->createEffect(L"ぼかし"));
  ASSERT_TRUE(effect);
  Render::ObjectContext context = FilterTest::contextAtStart(scene.get());
  const Pixel colour{0.2f, 0.4f, 0.6f, 1.0f};

  set(effect->range, 10);
  auto grown = effect->filterVideo(upload(Image(100, 50, colour)), context);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->width(), 120u);
  EXPECT_EQ(grown->height(), 70u);

  // Keep size: edge mode 2, a solid image stays the same colour up to its corners, also when the
  // light strength weights the blur (e^x forward and its logarithm back).
  effect->keepSize.value = 1;
  for (double light : {0.0, 30.0}) {
    set(effect->light, light);
    auto kept = effect->filterVideo(upload(Image(100, 50, colour)), context);
    ASSERT_TRUE(kept);
    const Image out = download(*kept);
    ASSERT_EQ(out.width, 100);
    ASSERT_EQ(out.height, 50);
    EXPECT_TRUE(RenderTest::near(out.at(0, 0), colour, 3e-3f)) << light;
    EXPECT_TRUE(RenderTest::near(out.at(50, 25), colour, 3e-3f)) << light;
  }

  // The light mode lets a bright pixel dominate: one white pixel in black spreads brighter than
  // the plain mean would.
  Image spot(21, 21, {0, 0, 0, 1});
  spot.at(10, 10) = {1, 1, 1, 1};
  set(effect->range, 4);
  set(effect->light, 0);
  // keepSize is still 1, so (12, 10) is two texels right of the spot in the output too. Radius 4
  // makes two boxes of radius 2 per axis: 3/25 across times 5/25 down gives about 0.024 for the
  // plain blur.
  const float plain = download(*effect->filterVideo(upload(spot), context)).at(12, 10)[0];
  set(effect->light, 40);
  const float weighted = download(*effect->filterVideo(upload(spot), context)).at(12, 10)[0];
  EXPECT_GT(weighted, plain * 2);

  set(effect->range, 0);
  set(effect->light, 0);
  auto same = upload(spot);
  // Range and light are both back at 0, and the input handle itself must come back, even with
  // keepSize on.
  EXPECT_EQ(effect->filterVideo(same, context), same);
}
