// Transition masks: the list, path shapes at a progress (stretched or keeping the aspect), the
// clip and blur passes taken from the filters that own them, and PNG masks thresholded by
// luminance.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "Effect/EffectService.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Resource/TransitionResource.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"

using Resource::TransitionResource;

namespace {

struct Mask {
  int width = 0;
  std::vector<GpuTest::Pixel> pixels;
  float alpha(int x, int y) const { return pixels[std::size_t(y * width + x)][3]; }
};

Mask mask(int index, std::uint32_t w, std::uint32_t h, float progress, float blur = 0, bool keepAspect = false)
{
  GpuTest::service();
  auto image = Resource::createTransitionImage(TransitionResource::getTransitions().at(std::size_t(index)), w, h,
                                               progress, blur, keepAspect);
  if (!image)
    return {};
  return {int(image->width()), GpuTest::readPixels(*image)};
}

} // namespace

TEST(TransitionMask, TheListHoldsTheSevenWipesInOrder)
{
  const auto& list = TransitionResource::getTransitions();
  ASSERT_GE(list.size(), 7u);
  const wchar_t* names[] = {L"ワイプ(円)", L"ワイプ(四角)", L"ワイプ(時計)",  L"ワイプ(横)",
                            L"ワイプ(縦)", L"ワイプ(星型)", L"ワイプ(ハート)"};
  const int kinds[] = {0, 0, 1, 2, 3, 0, 0};
  const float scales[] = {1.4142135f, 2, 1, 1, 1, 3, 2.2f};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list[std::size_t(i)].name, names[i]);
    EXPECT_EQ(list[std::size_t(i)].kind, kinds[i]);
    EXPECT_FLOAT_EQ(list[std::size_t(i)].scale, scales[i]);
    EXPECT_EQ(*TransitionResource::getTransitionList().findName(i), names[i]);
  }
}

TEST(TransitionMask, PathShapesGrowWithTheProgress)
{
  // The circle at 0.5 on 200 x 100: an ellipse of 141.4 x 70.7 around the centre.
  const Mask ellipse = mask(0, 200, 100, 0.5f);
  ASSERT_EQ(ellipse.width, 200);
  EXPECT_FLOAT_EQ(ellipse.alpha(100, 50), 1.0f);
  EXPECT_FLOAT_EQ(ellipse.alpha(100 + 68, 50), 1.0f);
  EXPECT_FLOAT_EQ(ellipse.alpha(100 + 72, 50), 0.0f);
  EXPECT_FLOAT_EQ(ellipse.alpha(100, 50 + 33), 1.0f);
  EXPECT_FLOAT_EQ(ellipse.alpha(100, 50 + 37), 0.0f);
  // Keeping the aspect: a circle of 141.4, past the image's height.
  const Mask circle = mask(0, 200, 100, 0.5f, 0, true);
  EXPECT_FLOAT_EQ(circle.alpha(100, 0), 1.0f);
  EXPECT_FLOAT_EQ(circle.alpha(100 + 68, 50), 1.0f);
  EXPECT_FLOAT_EQ(circle.alpha(100 + 72, 50), 0.0f);
  EXPECT_FLOAT_EQ(circle.alpha(100 + 60, 5), 0.0f);
  // Progress 0 shows nothing; the square wipe (a diamond of twice the size) covers all at 1.
  const Mask none = mask(1, 40, 20, 0);
  const Mask all = mask(1, 40, 20, 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      ASSERT_FLOAT_EQ(none.alpha(x, y), 0.0f);
      ASSERT_FLOAT_EQ(all.alpha(x, y), 1.0f);
    }
  EXPECT_EQ(mask(0, 0, 10, 0.5f).width, 0);
}

TEST(TransitionMask, ClipsAndBlurComeFromTheFiltersAndAreRefusedWithoutThem)
{
  const auto text = [](auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(text([] { mask(2, 8, 8, 0.5f); }).find("default effect not found"), std::string::npos);
  EXPECT_NE(text([] { mask(3, 8, 8, 0.5f); }).find("default effect not found"), std::string::npos);
  EXPECT_NE(text([] { mask(0, 8, 8, 0.5f, 2); }).find("default effect not found"), std::string::npos);

  std::vector<float> angle, line;
  float blurRadius = 0;
  TransitionResource::setAngleClip([&](Media::ResourceBuffer&, float base, float range, float cx, float cy, float k) {
    angle = {base, range, cx, cy, k};
  });
  TransitionResource::setLineClip([&](Media::ResourceBuffer&, float a, float w, float cx, float cy, float k) {
    line = {a, w, cx, cy, k};
  });
  TransitionResource::setBlur([&](std::unique_ptr<Media::ResourceBuffer> image, float radius) {
    blurRadius = radius;
    return image;
  });
  const Mask clock = mask(2, 8, 8, 0.25f, 3);
  EXPECT_EQ(angle, (std::vector<float>{90, -270, 0, 0, 3}));
  EXPECT_FLOAT_EQ(clock.alpha(4, 4), 1.0f); // the clip starts from opaque black
  mask(3, 200, 100, 0.75f, 1);
  EXPECT_EQ(line, (std::vector<float>{-90, 0, 50, 0, 1}));
  mask(4, 200, 100, 0.75f);
  EXPECT_EQ(line, (std::vector<float>{0, 0, 0, 25, 0}));
  mask(0, 8, 8, 0.5f);
  EXPECT_FLOAT_EQ(blurRadius, 0.0f) << "no blur pass at blur 0";
  mask(0, 8, 8, 0.5f, 4);
  EXPECT_FLOAT_EQ(blurRadius, 4.0f);
  TransitionResource::setAngleClip(nullptr);
  TransitionResource::setLineClip(nullptr);
  TransitionResource::setBlur(nullptr);
}

TEST(TransitionMask, PngMasksShowDarkPartsFirstAndAllAtTheEnds)
{
  GpuTest::service();
  TestSupport::TempDir dir;
  // Black on the left half, white on the right.
  QImage png(16, 8, QImage::Format_RGBA8888);
  png.fill(Qt::white);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      png.setPixelColor(x, y, Qt::black);
  const auto path = dir / "half.png";
  ASSERT_TRUE(png.save(QString::fromStdString(path.string())));
  TransitionResource::Transition entry{L"half", nullptr, 1, TestSupport::widePath(path), 0};
  const auto alphaAt = [&](float p, int x) {
    auto image = Resource::createTransitionImage(entry, 16, 8, p, 0, false);
    EXPECT_TRUE(image);
    return image ? GpuTest::readPixels(*image)[std::size_t(4 * 16 + x)][3] : -1.0f;
  };
  for (int x : {2, 13}) {
    EXPECT_NEAR(alphaAt(0, x), 0, 1e-3) << x;
    EXPECT_NEAR(alphaAt(1, x), 1, 1e-3) << x;
  }
  EXPECT_NEAR(alphaAt(0.5f, 2), 1, 1e-3);  // dark: shown
  EXPECT_NEAR(alphaAt(0.5f, 13), 0, 1e-3); // white: still hidden
  entry.path = TestSupport::widePath(dir / "missing.png");
  EXPECT_FALSE(Resource::createTransitionImage(entry, 16, 8, 0.5f, 0, false));
}

namespace {

// The built-in registry: its clip filters and ぼかし install the masks' hooks when they register.
class RegisteredMask : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
    Effect::EffectService::acquire();
  }
  void TearDown() override
  {
    Effect::EffectService::release();
    Setting::SettingService::release();
  }
};

} // namespace

TEST_F(RegisteredMask, ClockAndWipesDrawWithTheRegisteredFilters)
{
  // The clock at a quarter shows the quarter from twelve to three o'clock.
  const Mask clock = mask(2, 16, 16, 0.25f);
  ASSERT_EQ(clock.width, 16);
  EXPECT_FLOAT_EQ(clock.alpha(12, 3), 1.0f);
  for (const auto& [x, y] : {std::pair{3, 3}, {3, 12}, {12, 12}})
    EXPECT_FLOAT_EQ(clock.alpha(x, y), 0.0f) << x << "," << y;
  // Three quarters: all but the upper-left quarter. At 0 nothing, at 1 everything.
  const Mask late = mask(2, 16, 16, 0.75f);
  EXPECT_FLOAT_EQ(late.alpha(3, 3), 0.0f);
  EXPECT_FLOAT_EQ(late.alpha(3, 12), 1.0f);
  EXPECT_FLOAT_EQ(late.alpha(12, 12), 1.0f);
  const Mask none = mask(2, 8, 8, 0), all = mask(2, 8, 8, 1);
  for (int i = 0; i < 64; ++i) {
    ASSERT_FLOAT_EQ(none.pixels[std::size_t(i)][3], 0.0f);
    ASSERT_FLOAT_EQ(all.pixels[std::size_t(i)][3], 1.0f);
  }

  // The horizontal wipe at 0.75 on 200 wide shows the columns left of 150; blur 4 gives a ramp of
  // 5 pixels centred on that line: the pixel centre 150.5 lies 0.5 past it, t = 2 / 5.
  const Mask sharp = mask(3, 200, 100, 0.75f);
  EXPECT_FLOAT_EQ(sharp.alpha(149, 50), 1.0f);
  EXPECT_FLOAT_EQ(sharp.alpha(150, 50), 0.0f);
  const Mask soft = mask(3, 200, 100, 0.75f, 4);
  EXPECT_NEAR(soft.alpha(150, 10), 0.4f * 0.4f * (3 - 0.8f), 2e-3);
  EXPECT_NEAR(soft.alpha(149, 10), 1 - 0.4f * 0.4f * (3 - 0.8f), 2e-3);
  // The vertical wipe at 0.25 on 200 high shows the rows above 50.
  const Mask vertical = mask(4, 100, 200, 0.25f);
  EXPECT_FLOAT_EQ(vertical.alpha(50, 49), 1.0f);
  EXPECT_FLOAT_EQ(vertical.alpha(50, 50), 0.0f);

  // A blurred path shape: the inside stays opaque, the rim turns soft, the size stays.
  const Mask sharpCircle = mask(0, 40, 40, 0.5f), blurred = mask(0, 40, 40, 0.5f, 3);
  ASSERT_EQ(blurred.width, 40);
  ASSERT_EQ(blurred.pixels.size(), 1600u);
  EXPECT_NEAR(blurred.alpha(20, 20), 1.0f, 1e-3);
  int softened = 0;
  for (std::size_t i = 0; i < 1600; ++i) {
    const float a = blurred.pixels[i][3];
    ASSERT_TRUE(a >= 0 && a <= 1) << i;
    softened += a > 0.01f && a < 0.99f && (sharpCircle.pixels[i][3] == 0 || sharpCircle.pixels[i][3] == 1);
  }
  EXPECT_GT(softened, 0);
}

TEST(TransitionMask, MasksRefuseOnceTheRegistryIsGone)
{
  Setting::SettingService::acquire();
  GpuTest::service();
  Effect::EffectService::acquire();
  EXPECT_EQ(mask(3, 8, 8, 0.5f, 2).width, 8);
  Effect::EffectService::release();
  Setting::SettingService::release();
  // The hooks held the prototypes weakly: nothing of the registry is kept alive or drawn with.
  for (int index : {2, 3}) {
    try {
      mask(index, 8, 8, 0.5f);
      ADD_FAILURE() << index << " drew";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("default effect not found"), std::string::npos) << e.what();
    }
  }
}
