// The diagonal and fan clips on a small opaque image: each pixel's coverage against the clips'
// formulas at a few angles, widths and blurs, and the wedge's cases (negative range, centred on
// the base angle, 180 and more, nothing and everything).
#include <algorithm>
#include <cmath>

#include "Effect/Filter/ShapeClipFilters.h"
#include "FilterPixelSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Pixel;

namespace {

constexpr int kW = 16, kH = 12;
constexpr double kRadian = 0.017453292;
const Pixel kRed{1, 0, 0, 1};

double smooth(double t)
{
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Coverage of the diagonal clip at a pixel centre, relative to the clip centre.
double lineCoverage(double px, double py, double angle, double width, double blur)
{
  const double a = angle * kRadian;
  const double d = px * std::sin(a) - py * std::cos(a), length = blur + 1, range = width / 2;
  if (width == 0)
    return smooth((d + length / 2) / length);
  return smooth((range - (range > 0 ? 1 : -1) * std::abs(d)) / length);
}

// Coverage of the fan clip, the angles normalised first; -1 where the image stays as it is.
double fanCoverage(double px, double py, double b, double r, double blur, bool centred)
{
  if (centred) {
    if (r < 0)
      b += 180;
    b -= r / 2;
  }
  if (r < 0) {
    b += r;
    r = -r;
  }
  if (r <= 0)
    return -1;
  if (r >= 360)
    return 0;
  const auto dot = [&](double deg) { return -px * std::sin(deg * kRadian) + py * std::cos(deg * kRadian); };
  const double s = dot(b), e = dot(b + r + 180), l = dot(b + r / 2 - 90);
  const double R = (blur + 1) / 2;
  const double L = (std::max(0.0, 90 - std::abs(r - 180)) / 45 + std::sin(r / 2 * kRadian) / 2 + 1) * R;
  if (r < 180)
    return 1 - smooth((R - std::max(s, e)) / (2 * R)) * smooth((L - l) / L);
  return smooth((std::min(s, e) + R) / (2 * R)) * smooth((l + L) / L);
}

// Every pixel of the opaque red image after the clip: red and alpha both carry the coverage.
void expectCoverage(const std::vector<Pixel>& px, const std::function<double(double, double)>& coverage,
                    const std::string& label)
{
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float c = float(coverage(x + 0.5 - kW / 2.0, y + 0.5 - kH / 2.0));
      const Pixel& p = px[std::size_t(y * kW + x)];
      ASSERT_TRUE(RenderTest::near(p, {c, 0, 0, c}, 3e-3f)) << label << " at " << x << "," << y;
    }
}

} // namespace

TEST_F(FilterFixture, DiagonalClipKeepsTheSideOrBandOfTheLine)
{
  auto& clip = add<Effect::LineClipFilter>(L"斜めクリッピング");
  auto c = context();
  const struct {
    double angle, width, blur, cx, cy;
  } cases[] = {
      {0, 0, 0, 0, 0},    {180, 0, 0, 0, 0}, {-90, 0, 0, 3, 0}, {0, 6, 0, 0, 0},
      {0, -6, 0, 0, 0.5}, {30, 0, 4, -2, 1}, {45, 5, 2, 0, 0},  {-135, -4, 3, 1, -1},
  };
  for (const auto& k : cases) {
    set(clip.angle, k.angle);
    set(clip.width, k.width);
    set(clip.blur, k.blur);
    set(clip.centerX, k.cx);
    set(clip.centerY, k.cy);
    auto in = solidImage(kW, kH, kRed);
    ASSERT_EQ(clip.filterVideo(in, c), in); // in place
    const auto px = GpuTest::readPixels(*in);
    expectCoverage(
        px, [&](double x, double y) { return lineCoverage(x - k.cx, y - k.cy, k.angle, k.width, k.blur); },
        "angle " + std::to_string(k.angle) + " width " + std::to_string(k.width));
  }
  // The plain readings: angle 0 keeps the upper half; a band of 6 keeps rows 3..8 of 12, its soft
  // edge inside the border (rows 3 and 8 at half).
  set(clip.angle, 0);
  set(clip.blur, 0);
  set(clip.centerX, 0);
  set(clip.centerY, 0);
  set(clip.width, 0);
  auto half = solidImage(kW, kH, kRed);
  clip.filterVideo(half, c);
  auto px = GpuTest::readPixels(*half);
  EXPECT_FLOAT_EQ(px[5 * kW + 3][3], 1.0f);
  EXPECT_FLOAT_EQ(px[6 * kW + 3][3], 0.0f);
  set(clip.width, 6);
  auto band = solidImage(kW, kH, kRed);
  clip.filterVideo(band, c);
  px = GpuTest::readPixels(*band);
  for (int y = 0; y < kH; ++y)
    EXPECT_FLOAT_EQ(px[std::size_t(y * kW + 7)][3], y == 3 || y == 8 ? 0.5f : y > 3 && y < 8 ? 1.0f : 0.0f) << y;
}

TEST_F(FilterFixture, FanClipRemovesTheWedgeOfTheRangeAngle)
{
  auto& clip = add<Effect::AngleClipFilter>(L"扇クリッピング");
  auto c = context();
  const struct {
    double base, range, blur;
    bool centred;
  } cases[] = {
      {0, 90, 0, false},   {0, -90, 0, false},  {30, 90, 0, true},    {0, -90, 0, true},
      {20, 180, 0, false}, {45, 270, 2, false}, {-60, 135, 3, false}, {200, -300, 1, true},
      {0, 0, 0, false},    {10, 360, 0, false}, {0, -360, 4, false},
  };
  for (const auto& k : cases) {
    set(clip.baseAngle, k.base);
    set(clip.rangeAngle, k.range);
    set(clip.blur, k.blur);
    clip.centered.value = k.centred;
    auto in = solidImage(kW, kH, kRed);
    ASSERT_EQ(clip.filterVideo(in, c), in);
    const auto px = GpuTest::readPixels(*in);
    expectCoverage(
        px,
        [&](double x, double y) {
          const double v = fanCoverage(x, y, k.base, k.range, k.blur, k.centred);
          return v < 0 ? 1.0 : v;
        },
        "base " + std::to_string(k.base) + " range " + std::to_string(k.range));
  }
  // Base 0, range 90 takes the upper-left quadrant; -90 the lower-left one.
  clip.centered.value = false;
  set(clip.baseAngle, 0);
  set(clip.blur, 0);
  for (const double range : {90.0, -90.0}) {
    set(clip.rangeAngle, range);
    auto in = solidImage(kW, kH, kRed);
    clip.filterVideo(in, c);
    const auto px = GpuTest::readPixels(*in);
    const auto alpha = [&](int x, int y) { return px[std::size_t(y * kW + x)][3]; };
    EXPECT_FLOAT_EQ(alpha(2, 2), range > 0 ? 0.0f : 1.0f) << range;
    EXPECT_FLOAT_EQ(alpha(2, 9), range > 0 ? 1.0f : 0.0f) << range;
    EXPECT_FLOAT_EQ(alpha(13, 2), 1.0f) << range;
    EXPECT_FLOAT_EQ(alpha(13, 9), 1.0f) << range;
  }
}
