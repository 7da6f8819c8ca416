// Where the frame goes in the preview area, how a zoom drag moves the zoom, the zoom list, the
// level meter's bars, the meter values of a block of sound and the XY grid handles.
#include <gtest/gtest.h>

#include <cmath>

#include "Anchor/AnchorList.h"
#include "Component/Preview/LevelMeterControl.h"
#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Setting/SettingService.h"

using Component::LevelMeterControl;
using Component::PreviewControl;
using Component::PreviewEditComponent;

TEST(PreviewArea, ImageRectangle)
{
  struct Case {
    const char* what;
    int W, H, w, h, zoom, sx, sy;
    PreviewControl::ImageRect rect;
    bool scroll;
  } cases[] = {
      {"fit, wider than the view", 1000, 1000, 1920, 1080, 0, 0, 0, {0, 218.75f, 1000, 781.25f}, false},
      {"fit, taller than the view", 1000, 500, 1000, 1000, 0, 0, 0, {250, 0, 750, 500}, false},
      {"100 %, smaller: centred", 1000, 1000, 640, 360, 100, 0, 0, {180, 320, 820, 680}, false},
      {"400 %, larger: at minus the scroll positions",
       1000,
       1000,
       1920,
       1080,
       400,
       100,
       50,
       {-100, -50, 7580, 4270},
       true},
      {"200 %, fits across only: centred across", 1000, 1000, 400, 1000, 200, 30, 70, {100, -70, 900, 1930}, true},
      {"no frame", 1000, 1000, 0, 0, 100, 0, 0, {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = PreviewControl::placeImage(c.W, c.H, c.w, c.h, c.zoom, c.sx, c.sy);
    EXPECT_EQ(p.rect, c.rect);
    EXPECT_EQ(p.scroll, c.scroll);
  }
  const auto p = PreviewControl::placeImage(1000, 1000, 1920, 1080, 400, 0, 0);
  EXPECT_EQ(p.contentWidth, 7680);
  EXPECT_EQ(p.contentHeight, 4320);
}

TEST(PreviewArea, ZoomDrag)
{
  struct Case {
    int start, dy, zoom;
  } cases[] = {
      {100, -2, 101},      // two pixels up: at least one percent more
      {100, -1, 100},      // less than a step
      {100, 2, 99},        //
      {100, -40, 122},     // 1.01 ^ 20
      {50, -2, 51},        // the compounded step rounds back to the start: one more
      {3990, -400, 4000},  // never beyond 4000
      {12, 1000, 10},      // never below 10
      {100, -1400, 4000},  // a huge factor is clamped
      {100, -3000000, 100} // a factor that overflows leaves the zoom
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewControl::dragZoom(c.start, c.dy), c.zoom) << c.start << " " << c.dy;
}

TEST(PreviewArea, ZoomSteps)
{
  struct Case {
    int zoom;
    float factor;
    int result;
  } cases[] = {
      {100, 1.1f, 110}, {100, 0.9f, 90}, {3900, 1.1f, 4000}, // 4290 clamped
      {10, 0.9f, 10},                                        // 9 clamped
      {95, 1.1f, 105},                                       // 104.5: half away from zero
      {15, 0.9f, 14},                                        // 13.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewControl::scaleZoom(c.zoom, c.factor), c.result) << c.zoom << " x " << c.factor;
}

TEST(PreviewArea, ZoomList)
{
  Setting::SettingService::acquire();
  System::IniFile::VALUE& list = Setting::SettingService::Get()->system.config.getValue("PreviewZoom");
  const std::string shipped = list.text;
  const struct {
    const char* text;
    std::vector<int> zooms;
  } good[] = {
      {"0,50,,100", {0, 50, 100}}, // an empty entry is skipped
      {"-1,100", {100}},           // so is a negative one
      {" 25,+50", {25, 50}},       // leading spaces and a sign, as every integer setting reads
      {"5x0,100", {5, 100}},       // and the digits an entry starts with
      {"", {}},
  };
  for (const auto& c : good) {
    list.text = c.text;
    EXPECT_EQ(PreviewControl::zoomList(), c.zooms) << c.text;
  }
  for (const char* bad : {"0,x5,100", "abc", "50,%", "0,4294967296"}) {
    list.text = bad;
    try {
      PreviewControl::zoomList();
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 40), "ini file parameter invalid format(int).\n") << bad;
    }
  }
  list.text = shipped;
  Setting::SettingService::release();
}

TEST(LevelMeter, Geometry)
{
  using G = LevelMeterControl::Geometry;
  const G narrow = G::compute(10, 200, -20, -3);
  EXPECT_EQ(narrow.barWidth, 2);
  EXPECT_EQ(narrow.bar1, 2);
  EXPECT_EQ(narrow.bar2, 6);
  EXPECT_EQ(narrow.holdThickness, 3);
  EXPECT_EQ(narrow.yellow, 133); // 200 x 40 / 60
  EXPECT_EQ(narrow.red, 190);
  EXPECT_EQ(G::compute(24, 1000, -20, -3).holdThickness, 5);

  // A peak exactly at the yellow threshold lights green up to it; lit yellow has no height.
  auto spans = narrow.bar(-20);
  EXPECT_EQ(spans[0].piece, G::GreenLit);
  EXPECT_EQ(spans[0].top, 200 - 133);
  EXPECT_EQ(spans[1].piece, G::YellowLit);
  EXPECT_EQ(spans[1].top, spans[1].bottom);
  // Silence: everything unlit; the hold marker sits at the bottom with no height.
  spans = narrow.bar(-90);
  EXPECT_EQ(spans[0].piece, G::GreenLit);
  EXPECT_EQ(spans[0].top, spans[0].bottom);
  const auto hold = narrow.hold(-90);
  EXPECT_EQ(hold.top, 200);
  EXPECT_EQ(hold.bottom, 200);
  // A peak in the red zone.
  spans = narrow.bar(-1);
  EXPECT_EQ(spans[2].piece, G::RedLit);
  EXPECT_EQ(spans[2].top, 200 - 197);
  EXPECT_EQ(narrow.hold(-1).piece, G::RedLit);
  // Thresholds of 0 dB put the red zone at the top with no height, -60 dB at the bottom.
  EXPECT_EQ(G::compute(10, 200, 0, 0).red, 200);
  EXPECT_EQ(G::compute(10, 200, -60, -60).red, 0);
  EXPECT_EQ(G::compute(10, 200, -90, 30).red, 200);
}

TEST(LevelMeter, LevelsOfABlock)
{
  const float mono[4] = {0.5f, -0.5f, 0.5f, -0.5f};
  const float* one[1] = {mono};
  auto levels = PreviewEditComponent::measureLevels(7, one, 1, 4);
  EXPECT_EQ(levels.frame, 7);
  EXPECT_NEAR(levels.values[0], 20 * std::log10(0.5f), 1e-4); // peak
  EXPECT_NEAR(levels.values[1], 20 * std::log10(0.5f), 1e-4); // RMS
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(levels.values[std::size_t(i)], levels.values[std::size_t(i) + 4]); // both channels alike
  // Only negative samples: the peak is their size, as for positive ones.
  const float negative[2] = {-0.1f, -0.1f}, silent[2] = {0, 0};
  const float* two[2] = {negative, silent};
  levels = PreviewEditComponent::measureLevels(0, two, 2, 2);
  EXPECT_NEAR(levels.values[0], -20, 1e-4);
  EXPECT_NEAR(levels.values[1], -20, 1e-4);
  EXPECT_EQ(levels.values[4], -60);
  EXPECT_EQ(levels.values[5], -60);
  EXPECT_EQ(PreviewEditComponent::measureLevels(0, two, 2, 0).values[1], -60); // an empty block
}

TEST(PreviewGrid, LinesAndAxes)
{
  struct Case {
    const char* what;
    int spacing;
    std::vector<int> x, y;
    std::size_t lines;
  } cases[] = {
      {"spacing 7: no regular lines", 7, {}, {}, 0},
      {"spacing 200 on 1920 x 1080: 9 vertical and 5 horizontal", 200, {}, {}, 9 + 5},
      {"extra axes, one beyond the frame", 7, {100, -100, 5000}, {0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Anchor::AnchorList list;
    PreviewEditComponent::addGridAnchors(list, 1920, 1080, {c.spacing, c.spacing, c.x, c.y});
    EXPECT_EQ(list.items.size(), c.lines);
    for (const auto& item : list.items) {
      EXPECT_EQ(item.kind, 13);
      EXPECT_EQ(item.flags, 0x4000000u);
      EXPECT_EQ(item.snapPoints, item.points);
    }
  }
  Anchor::AnchorList list;
  PreviewEditComponent::addGridAnchors(list, 1920, 1080, {7, 7, {100, -100}, {0}});
  EXPECT_FLOAT_EQ(list.items[0].points[0].first, 100 / 960.0f - 1); // from the left edge
  EXPECT_FLOAT_EQ(list.items[1].points[0].first, 1 - 100 / 960.0f); // from the right edge
  EXPECT_FLOAT_EQ(list.items[2].points[0].second, 1);               // the top edge
}

TEST(PlayerBar, FrameRangeButtons)
{
  using Component::PlayerNavigateControl;
  struct Case {
    const char* what;
    bool start; // the start button, else the end button
    int s, e, cursor, last;
    std::pair<int, int> range;
  } cases[] = {
      {"start with nothing set: to the last frame", true, -1, -1, 10, 99, {10, 99}},
      {"start before the end: the end stays", true, 3, 50, 10, 99, {10, 50}},
      {"start after the end: to the last frame", true, 3, 5, 10, 99, {10, 99}},
      {"start after the last frame: exchanged", true, -1, -1, 10, 5, {5, 10}},
      {"end with nothing set: from frame 0", false, -1, -1, 10, 99, {0, 10}},
      {"end after the start: the start stays", false, 3, 50, 10, 99, {3, 10}},
      {"end before the start: from frame 0", false, 20, 50, 10, 99, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.start ? PlayerNavigateControl::rangeWithStart(c.s, c.e, c.cursor, c.last)
                      : PlayerNavigateControl::rangeWithEnd(c.s, c.e, c.cursor),
              c.range);
  }
}
