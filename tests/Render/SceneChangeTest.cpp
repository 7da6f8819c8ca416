// Scene changes at work: the before image (the layers below, at the frame before the change
// starts) handed over to the frame drawn so far, kind by kind, and what the kinds and items say.
#include <algorithm>
#include <cmath>

#include "Effect/Control/SceneChange.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "RenderTestSupport.h"
#include "Resource/TransitionResource.h"

using RenderTest::kBlue;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;
using RenderTest::RenderFixture;

namespace {

constexpr int kWidth = 200, kHeight = 100;
constexpr Pixel kClear{0, 0, 0, 0};

// Red on layer 0 until frame 9, blue on layer 1 from frame 10, the change on layer 2 over 10..20:
// at frame 10 + k the progress is k / 10, the before image red and the after image blue.
class SceneChangeFixture : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    scene->width = kWidth;
    scene->height = kHeight;
    solid(0, kWidth, kHeight, kRed, 0, 9);
    solid(1, kWidth, kHeight, kBlue, 10, 30);
    change = &dynamic_cast<Effect::SceneChange&>(*place(L"シーンチェンジ", 2, 10, 20)->chain[0]);
  }
  RenderTest::Frame at(double progress) { return render(10 + int(std::lround(progress * 10))); }

  Effect::SceneChange* change = nullptr;
};

struct Probe {
  int x, y;
  Pixel expected;
};

struct KindCase {
  const char* what;
  int kind;
  double progress;
  std::vector<Probe> probes;
  bool reverse = false, vertical = false;
  double angle = 0, divide = 5;
};

} // namespace

TEST_F(SceneChangeFixture, EachKindHandsTheBeforeImageOverToTheAfterImage)
{
  const KindCase cases[] = {
      {"cross-fade", 0, 0.3, {{100, 50, {0.7f, 0, 0.3f, 1}}}},
      {"fade to black, first half", 1, 0.2, {{100, 50, {0.6f, 0, 0, 1}}}},
      {"fade to black, second half", 1, 0.7, {{100, 50, {0, 0, 0.4f, 1}}}},
      {"fade to white, first half", 2, 0.2, {{100, 50, {1, 0.4f, 0.4f, 1}}}},
      // Rows of 20: the even strips move right, the odd ones left, by half the width.
      {"slice", 3, 0.5, {{50, 10, kBlue}, {150, 10, kRed}, {50, 30, kRed}, {150, 30, kBlue}}},
      {"slice, more strips than half the height", 3, 0.5, {{50, 1, kBlue}, {50, 2, kRed}}, false, false, 0, 1000},
      // The before image leaves against the direction of the angle, the after image shows behind.
      {"slide at 0 degrees: out to the left", 5, 0.5, {{50, 50, kRed}, {150, 50, kBlue}}},
      {"slide at 90 degrees: up by the height", 5, 0.5, {{100, 25, kRed}, {100, 75, kBlue}}, false, false, 90},
      {"slide at 45 degrees: the height both ways",
       5,
       0.5,
       {{40, 40, kRed}, {60, 60, kBlue}, {160, 40, kBlue}},
       false,
       false,
       45},
      {"slide reversed: the after image comes in from the left",
       5,
       0.3,
       {{50, 50, kBlue}, {70, 50, kRed}, {175, 50, kRed}},
       true},
      {"push: after comes in from the right", 6, 0.3, {{130, 50, kRed}, {150, 50, kBlue}}},
      {"push, vertical: after comes in from the top", 6, 0.3, {{100, 25, kBlue}, {100, 35, kRed}}, false, true},
      {"push reversed: after comes in from the left", 6, 0.3, {{50, 50, kBlue}, {70, 50, kRed}}, true},
      {"swap, start", 7, 0, {{100, 50, kRed}, {5, 5, kRed}}},
      {"swap, end", 7, 1, {{100, 50, kBlue}, {5, 5, kBlue}}},
      // z 2048 (a third of the size), opacity 0.75, over the after image.
      {"shrink and turn", 8, 0.5, {{100, 50, {0.75f, 0, 0.25f, 1}}, {20, 50, kBlue}}},
      {"shrink and turn reversed, start", 8, 0, {{100, 50, kRed}, {5, 5, kRed}}, true},
      // Turned 45 degrees about Y: narrower than the frame, transparent at its sides.
      {"turn", 9, 0.3, {{100, 50, kRed}, {5, 50, kClear}}},
      {"turn, second half", 9, 0.8, {{100, 50, kBlue}, {5, 50, kClear}}},
      {"cube, start", 10, 0, {{100, 50, kRed}, {5, 5, kRed}}},
      {"cube, end", 10, 1, {{100, 50, kBlue}, {5, 5, kBlue}}},
      {"radial blur, first half", 11, 0.3, {{100, 50, kRed}}},
      {"radial blur, second half", 11, 0.7, {{100, 50, kBlue}}},
      {"blur, first half", 12, 0.3, {{100, 50, kRed}}},
      {"blur, second half", 12, 0.7, {{100, 50, kBlue}}},
      {"circle wipe, start", 13, 0, {{100, 50, kRed}, {1, 1, kRed}}},
      {"circle wipe, middle", 13, 0.5, {{100, 50, kBlue}, {1, 1, kRed}}},
      {"circle wipe, end", 13, 1, {{100, 50, kBlue}, {1, 1, kBlue}}},
      {"circle wipe reversed, middle", 13, 0.5, {{100, 50, kRed}, {1, 1, kBlue}}, true},
  };
  for (const KindCase& c : cases) {
    change->kind.value = c.kind;
    change->reverse.value = c.reverse;
    change->vertical.value = c.vertical;
    set(change->angle, c.angle);
    set(change->divide, c.divide);
    const auto frame = at(c.progress);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(frame.at(p.x, p.y), p.expected, 0.02f)) << c.what << " at " << p.x << ", " << p.y;
  }
}

TEST_F(SceneChangeFixture, EveryKindShowsBeforeAtTheStartAndAfterAtTheEnd)
{
  for (int kind = 0; kind < 14; ++kind)
    for (bool reverse : {false, true}) {
      change->kind.value = kind;
      change->reverse.value = reverse;
      for (const auto& [progress, expected] : {std::pair{0.0, kRed}, std::pair{1.0, kBlue}}) {
        const auto frame = at(progress);
        for (const auto& [x, y] : {std::pair{100, 50}, std::pair{3, 3}, std::pair{196, 96}})
          EXPECT_TRUE(near(frame.at(x, y), expected, 0.02f))
              << "kind " << kind << (reverse ? " reversed" : "") << " at " << progress << ": " << x << ", " << y;
      }
    }
}

// スライド and 押し出し pixel by pixel: an image drawn with offset (dx, dy) shows at (x, y) its pixel
// (x + dx, y + dy) where that lies inside it. The offsets are worked out here from the angle, the
// frame size and the progress.
TEST_F(SceneChangeFixture, SlideAndPushMoveTheImagesByTheirOffsets)
{
  const auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; };
  const auto rounded = [](double v) { return int(std::lround(v)); };
  const auto check = [&](const RenderTest::Frame& frame, const std::string& what, auto expected) {
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!near(frame.at(x, y), expected(x, y), 0.02f) && ++wrong <= 3)
          ADD_FAILURE() << what << " at " << x << ", " << y;
    return wrong;
  };
  for (int step : {3, 6}) {
    const float t = float(step / 10.0);
    for (bool reverse : {false, true}) {
      change->reverse.value = reverse;
      change->kind.value = 5;
      for (int angle : {0, 20, 30, 45, 90, 120, 180, 200, 270, 300, 345, 360}) {
        set(change->angle, angle);
        const double theta = angle * 0.017453292, w = kWidth, h = kHeight;
        const double f = reverse ? 1 - double(t) : double(t);
        double dx, dy;
        if (std::fabs(h * std::cos(theta)) > std::fabs(w * std::sin(theta))) {
          dy = w * std::sin(theta) / std::fabs(std::cos(theta));
          dx = std::cos(theta) <= 0 ? -w : w;
        } else {
          dx = h * std::cos(theta) / std::fabs(std::sin(theta));
          dy = std::sin(theta) <= 0 ? -h : h;
        }
        const int ox = rounded(dx * f), oy = rounded(dy * f);
        // Unreversed the before image is drawn over the after image, reversed the other way round.
        const Pixel moved = reverse ? kBlue : kRed, still = reverse ? kRed : kBlue;
        check(render(10 + step),
              "slide at " + std::to_string(angle) + (reverse ? " reversed" : "") + ", progress " + std::to_string(t),
              [&](int x, int y) { return inside(x + ox, y + oy) ? moved : still; });
      }
      change->kind.value = 6;
      for (bool vertical : {false, true}) {
        change->vertical.value = vertical;
        const int sign = reverse ? -1 : 1;
        const double dx = vertical ? 0 : sign * kWidth, dy = vertical ? -sign * kHeight : 0;
        const int bx = rounded(dx * t), by = rounded(dy * t);
        const int ax = rounded(dx * (t - 1)), ay = rounded(dy * (t - 1));
        check(render(10 + step),
              std::string("push") + (vertical ? " vertical" : "") + (reverse ? " reversed" : "") + ", progress " +
                  std::to_string(t),
              [&](int x, int y) { return inside(x + ax, y + ay)   ? kBlue
                                         : inside(x + bx, y + by) ? kRed
                                                                  : kClear; });
      }
      change->vertical.value = false;
    }
  }
}

// 押し出し on small frames at every frame of a change: the before image at the offset of its
// progress, the after image a whole frame behind it, so the two join without a seam, also where the
// offset falls on a half pixel (66 wide at a quarter: 16.5; 37 high at a half: 18.5). At frame 7 of
// 64 x 48 over 5..13 the before image is moved by +16, the after image by -48.
TEST_F(RenderFixture, PushJoinsTheImagesAtEveryFrameOfASmallFrame)
{
  const struct {
    int width, height, end; // the change starts at frame 5
  } frames[] = {{64, 48, 13}, {66, 37, 9}};
  for (const auto& f : frames) {
    const int w = f.width, h = f.height, d = f.end - 5;
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = w;
    scene->height = h;
    solid(0, std::uint32_t(w), std::uint32_t(h), kRed, 0, 4);
    solid(1, std::uint32_t(w), std::uint32_t(h), RenderTest::kGreen, 5, 30);
    auto& change = dynamic_cast<Effect::SceneChange&>(*place(L"シーンチェンジ", 2, 5, f.end)->chain[0]);
    change.kind.value = 6;
    const auto inside = [w, h](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    for (const auto& [vertical, reverse] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
      change.vertical.value = vertical;
      change.reverse.value = reverse;
      const int sign = reverse ? -1 : 1;
      const int dx = vertical ? 0 : sign * w, dy = vertical ? -sign * h : 0;
      for (int frame = 5; frame <= f.end; ++frame) {
        const double t = double(frame - 5) / d;
        const int bx = int(std::lround(dx * t)), by = int(std::lround(dy * t));
        const auto image = render(frame);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const Pixel expected = inside(x + bx - dx, y + by - dy) ? RenderTest::kGreen
                                   : inside(x + bx, y + by)         ? kRed
                                                                    : kClear;
            if (!near(image.at(x, y), expected, 0.02f) && ++wrong <= 3)
              ADD_FAILURE() << w << " x " << h << (vertical ? " vertical" : "") << (reverse ? " reversed" : "")
                            << ", frame " << frame << " at " << x << ", " << y;
          }
      }
    }
  }
}

// The circle wipe works its mask out in the pass: the frame is what the painted and blurred mask
// of the transition list gives (before x (1 - alpha) + after x alpha). They part only on the edge,
// by the painter's flattening of the curve and, with a blur, by the curvature within the blur's
// reach; the frame's outer rows and columns are left out, where the mask's blur repeats the edge
// pixels.
TEST_F(SceneChangeFixture, TheCircleWipeGivesWhatItsPaintedMaskGives)
{
  const auto& circle = Resource::TransitionResource::getTransitions().front();
  change->kind.value = 13;
  const struct {
    double progress;
    int blur;
  } cases[] = {{0.1, 0}, {0.4, 0}, {0.7, 0}, {0.1, 2}, {0.4, 2}, {0.7, 2}, {0.7, 9}};
  for (const auto& c : cases)
    for (bool keepAspect : {true, false}) {
      set(change->blur, c.blur);
      change->keepAspect.value = keepAspect;
      const auto frame = at(c.progress);
      const auto mask =
          Resource::createTransitionImage(circle, kWidth, kHeight, float(c.progress), float(c.blur), keepAspect);
      ASSERT_TRUE(mask);
      const auto alpha = GpuTest::readPixels(*mask);
      const int band = c.blur + 1;
      float worst = 0, sum = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const float a = alpha[std::size_t(y * kWidth + x)][3];
          const Pixel got = frame.at(x, y);
          const float e = std::max({std::fabs(got[0] - (1 - a)), std::fabs(got[2] - a), std::fabs(got[3] - 1)});
          sum += e;
          if (x >= band && y >= band && x < kWidth - band && y < kHeight - band)
            worst = std::max(worst, e);
        }
      const std::string what = "progress " + std::to_string(c.progress) + ", blur " + std::to_string(c.blur) +
                               (keepAspect ? ", keeping the aspect" : "");
      EXPECT_LT(worst, 0.12f) << what;
      EXPECT_LT(sum / float(kWidth * kHeight), 0.01f) << what;
    }
}

TEST_F(SceneChangeFixture, RandomLinesVanishWholeAndInAFixedOrder)
{
  change->kind.value = 4;
  set(change->divide, 50); // rows of two pixels
  const auto countBlue = [&](const RenderTest::Frame& frame) {
    int blue = 0;
    for (int row = 0; row < 50; ++row) {
      const Pixel top = frame.at(7, row * 2);
      EXPECT_TRUE(near(frame.at(190, row * 2 + 1), top)) << "row " << row << " is not whole";
      blue += near(top, kBlue) ? 1 : 0;
    }
    return blue;
  };
  const int third = countBlue(at(0.3)), twoThirds = countBlue(at(0.7));
  EXPECT_GT(third, 3);
  EXPECT_LT(third, twoThirds);
  EXPECT_LT(twoThirds, 47);
  EXPECT_EQ(countBlue(at(0.3)), third);
}

TEST(SceneChangeProgress, RunsOverTheObjectAndStaysInsideZeroToOne)
{
  const struct {
    double time;
    int start, end;
    float progress;
  } cases[] = {
      {10, 10, 20, 0}, {15, 10, 20, 0.5f}, {20, 10, 20, 1}, {25, 10, 20, 1},
      {5, 10, 20, 0},  {10, 10, 10, 0},    {11, 10, 11, 1}, {10.5, 10, 11, 0.5f}, // under 2 frames long: over 1 frame
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Effect::SceneChange::progressAt(c.time, c.start, c.end), c.progress)
        << c.time << " in " << c.start << ".." << c.end;
}

TEST_F(SceneChangeFixture, KindsListTheTransitionsThenTheMasksAndSwitchTheirItems)
{
  const auto& list = *Effect::SceneChange::kindList();
  EXPECT_EQ(*list.findName(0), L"クロスフェード");
  EXPECT_EQ(*list.findName(12), L"ぼかし");
  EXPECT_EQ(*list.findName(13), L"ワイプ(円)");
  EXPECT_EQ(*list.findName(19), L"ワイプ(ハート)");
  EXPECT_TRUE(change->keepAspect.value);

  const struct {
    int kind;
    bool reverse, angle, divide, blur, keepAspect, vertical;
  } cases[] = {
      {0, false, false, false, false, false, false}, {3, true, false, true, false, false, true},
      {4, false, false, true, false, false, true},   {5, true, true, false, false, false, false},
      {13, true, false, false, false, true, false},  {500, true, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    change->kind.value = c.kind;
    change->updateItemVisibility();
    EXPECT_EQ(change->reverse.hasControl, c.reverse) << c.kind;
    EXPECT_EQ(change->angle.hasControl, c.angle) << c.kind;
    EXPECT_EQ(change->divide.hasControl, c.divide) << c.kind;
    EXPECT_EQ(change->blur.hasControl, c.blur) << c.kind;
    EXPECT_EQ(change->keepAspect.hasControl, c.keepAspect) << c.kind;
    EXPECT_EQ(change->vertical.hasControl, c.vertical) << c.kind;
  }
}

TEST_F(SceneChangeFixture, AMaskPastTheListLeavesTheAfterImageAndSaysSo)
{
  TestSupport::LogCapture log;
  change->kind.value = 13 + 1000;
  const auto frame = at(0.5);
  EXPECT_TRUE(near(frame.at(100, 50), kBlue));
  bool said = false;
  for (const auto& line : log.at("WARN"))
    said |= line.place == "Effect::SceneChange::wipe" && line.text == "no scene change mask";
  EXPECT_TRUE(said);
}
