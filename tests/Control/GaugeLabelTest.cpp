// The zoom gauge's segments, positions and wheel steps; the track bar's margins, clicks and drags;
// text labels and section headers.
#include <gtest/gtest.h>

#include "Control/TextControl.h"
#include "Control/TitleHeaderControl.h"
#include "Control/TrackBarControl.h"
#include "Control/ZoomGaugeControl.h"
#include "ControlTestSupport.h"

using namespace ControlTest;
using Window::StyleBrushList;

// Builds single controls on a test host, sends them mouse input or paints them directly, and
// compares fields, callbacks and pixels. Gauge and track bar report a requested value through
// onChange; the gauge tests only record it, while the track bar test stores it and updates the
// geometry itself. The pixel tests call procPaint() after changing state and before sampling. The
// controls are locals declared after the fixture, so they go before the host they are attached to.
TEST(ZoomGauge, SegmentWidthsAndOffsets)
{
  Fixture f;
  // The width is divided by 26 segments, at least 1 pixel each, and the rest is halved: 30 gives 1
  // and (30 - 26) / 2 = 2. For 10 the segments need more than there is, so the offset is (10 - 26)
  // / 2 = -8 and they stick out on both sides.
  struct Case {
    int width, segment, offset;
  } cases[] = {{260, 10, 0}, {30, 1, 2}, {10, 1, -8}};
  for (const Case& c : cases) {
    Control::ZoomGaugeControl g(&f.host.controls, c.width);
    EXPECT_EQ(g.segmentCount, 26);
    EXPECT_EQ(g.segmentWidth, c.segment) << c.width;
    EXPECT_EQ(g.offset, c.offset) << c.width;
  }
}

TEST(ZoomGauge, PressDragAndWheelReportTheZoomAtTheMouse)
{
  Fixture f;
  Control::ZoomGaugeControl g(&f.host.controls, 260);
  g.anchorH = 20;
  f.host.controls.layout();
  g.takesWheel = true;
  std::vector<int> asked;
  g.onChange = [&](Control::ZoomGaugeControl*, Edit::FrameZoom z) { asked.push_back(z); };
  // A position inside a segment is interpolated: x = 5 is half of a 10 pixel segment and gives 35,
  // where its left edge gives 30. The last segment, from 250 on, gives the largest zoom over its
  // whole width.
  struct Case {
    int x, zoom;
  } cases[] = {{0, 30}, {5, 35}, {245, 87500}, {250, 100000}, {259, 100000}};
  for (const Case& c : cases) {
    asked.clear();
    f.later();
    f.click(g, c.x, 10);
    // One report for the whole click: the release adds none.
    ASSERT_EQ(asked.size(), 1u) << c.x;
    EXPECT_EQ(asked[0], c.zoom) << c.x;
  }
  // dragged out of the gauge to the left: the smallest zoom
  asked.clear();
  f.later();
  f.press(g, 100, 10);
  f.moveTo(g, -30, 10, Qt::LeftButton);
  f.release(g, -30, 10);
  // The press at 100 reports a zoom of its own, so only the last report counts.
  EXPECT_EQ(asked.back(), 20);
  // one table level per notch; the same zoom is not reported
  struct Wheel {
    int value, delta;
    std::vector<int> asked;
  } wheels[] = {{10000, 120, {15000}}, {10000, -120, {7500}}, {100000, 120, {}}};
  for (const Wheel& w : wheels) {
    asked.clear();
    // The callback does not store what was asked, so every case sets its own starting zoom. At
    // 100000 a notch up has no level left and onChange stays silent.
    g.value = w.value;
    f.later();
    WindowTest::wheel(f.win(), g.full.x + 50, g.full.y + 10, w.delta);
    EXPECT_EQ(asked, w.asked) << w.value << " " << w.delta;
  }
}

TEST(ZoomGauge, LightsTheSegmentsBelowTheZoomLevel)
{
  Fixture f;
  Control::ZoomGaugeControl g(&f.host.controls, 260);
  g.anchorH = 20;
  f.host.controls.layout();
  // 12500 lies between the wheel levels 10000 and 15000 and already lights one segment more than
  // 10000.
  struct Case {
    int zoom, lit;
  } cases[] = {{10000, 19}, {12500, 20}, {20, 0}};
  for (const Case& c : cases) {
    g.value = c.zoom;
    // Painting is called directly, so the test sets the count along with the zoom.
    g.litCount = Edit::FrameZoom::findZoomLevel(c.zoom);
    EXPECT_EQ(g.litCount, c.lit);
    g.procPaint();
    // Pixel 4 is well inside a 10 pixel segment. With 19 lit, segments 0 to 18 have the lit colour
    // and 19 to 25 the other.
    for (int i = 0; i < 26; ++i)
      EXPECT_EQ(f.pixel(g, i * 10 + 4, 10),
                f.colour(i < c.lit ? StyleBrushList::ZoomGauge : StyleBrushList::ZoomGaugeOff))
          << c.zoom << " segment " << i;
    EXPECT_EQ(f.pixel(g, 9, 10), f.colour(StyleBrushList::Background)); // the gap between segments
  }
}

TEST(TrackBar, MarginsThumbAndRequests)
{
  Fixture f;
  Control::TrackBarControl bar(&f.area, 0, 0, 206, 16);
  EXPECT_FLOAT_EQ(bar.margin, 2);
  // The 12 is the height of 16 less the margin of 2 at top and bottom. The thumb is twice the half
  // width, 6, and the track is what the thumb leaves free: 206 - 6 = 200.
  EXPECT_FLOAT_EQ(bar.halfWidth, 3); // 0.2 x 12 = 2.4 is raised to 3
  EXPECT_EQ(bar.thumb->area.width, 6);
  EXPECT_EQ(bar.trackLength, 200);
  // A negative end becomes the minimum and 0 the maximum, so the range stays in ascending order.
  bar.setRange(-5);
  EXPECT_EQ(bar.minimum, -5);
  EXPECT_EQ(bar.maximum, 0);
  std::vector<int> asked;
  // The bar only asks; the owner moves it by storing position and fraction and calling
  // updateGeometry(). The division needs a range that is not empty.
  bar.onChange = [&](Control::TrackBarControl* b, int p) {
    asked.push_back(p);
    b->position = p;
    b->positionFraction = float(p - b->minimum) / (b->maximum - b->minimum);
    b->updateGeometry();
  };
  f.click(bar, 1, 8); // the left end of the track
  EXPECT_EQ(asked, (std::vector<int>{-5}));
  // the press goes on as a drag of the thumb: 40 pixels are one of five positions
  f.later();
  bar.setRange(100);
  asked.clear();
  f.press(bar, 3, 8);
  f.moveTo(bar, 43, 8, Qt::LeftButton);
  f.release(bar, 43, 8);
  // 40 of 200 track pixels are 0.2 of the range of 100.
  EXPECT_EQ(asked.back(), 20);
  EXPECT_EQ(bar.thumb->area.x, bar.visible.x + 40);
}

TEST(TrackBar, EmptyMarkRangeDrawsNothingAndANarrowBarStaysSane)
{
  Fixture f;
  Control::TrackBarControl bar(&f.area, 0, 0, 200, 16);
  bar.setRange(100);
  bar.setMarkRange(40, 40);
  bar.procPaint();
  // The range 0 to 100 has 101 positions. The track is 200 - 6 = 194 long, so the mark starts at
  // 194 * 40 / 101 + 3, cut to 79.
  const int x = int(bar.trackLength * 40 / 101.0f + bar.halfWidth);
  EXPECT_EQ(f.pixel(bar, x, 0), f.colour(StyleBrushList::Background)); // no marker at the top
  bar.setMarkRange(40, 60);
  bar.procPaint();
  EXPECT_EQ(f.pixel(bar, x, 0), f.colour(StyleBrushList::ButtonBodyDisable));
  // The end mark at 60 lies near pixel 118, so x + 10 is between the two markers, where the range
  // colour shows.
  EXPECT_EQ(f.pixel(bar, x + 10, 3), f.colour(StyleBrushList::TrackBarRange));
  // narrower than its thumb: no track, clicks ask for nothing, no negative sizes
  Control::TrackBarControl narrow(&f.area, 0, 50, 4, 16);
  narrow.setRange(10);
  int asked = 0;
  narrow.onChange = [&](Control::TrackBarControl*, int) { ++asked; };
  f.click(narrow, 2, 8);
  // 4 - 6 would be negative; the length stops at 0.
  EXPECT_EQ(narrow.trackLength, 0);
  EXPECT_EQ(asked, 0);
  EXPECT_GE(narrow.thumb->area.width, 0);
}

TEST(TextLabel, CentredInsideItsBorderAndPassive)
{
  Fixture f;
  Control::TextControl label(&f.area, 0, 0, 200, 30, L"中央", 1);
  label.border = &f.host.renderWindow->brushes.get(StyleBrushList::BorderFocus);
  label.procPaint();
  EXPECT_EQ(f.pixel(label, 0, 15), f.colour(StyleBrushList::BorderFocus));
  EXPECT_EQ(f.pixel(label, 1, 15), f.colour(StyleBrushList::BorderFocus));
  // Finds the leftmost and rightmost columns with a pixel that is not black. The scan starts at 2
  // to leave out the border, which would otherwise count as text.
  int first = -1, last = -1;
  for (int x = 2; x < 198; ++x)
    for (int y = 2; y < 28; ++y)
      if (f.pixel(label, x, y) != QColor(Qt::black)) {
        if (first < 0)
          first = x;
        last = x;
      }
  // Still -1 if no text was drawn at all.
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, 2 + 100, 4);                                         // shifted by the border width
  EXPECT_NE(f.s.mouse->hitTest(f.s.main(), label.full.x + 5, label.full.y + 5), &label); // the panel below
  f.s.mouse->unlock();
}

TEST(TitleHeader, NotShownOnAFloatingPanel)
{
  Fixture f;
  Control::TitleHeaderControl docked(&f.host.controls, L"設定");
  EXPECT_EQ(docked.full.height, Window::Style::titleHeaderHeight + 2);
  EXPECT_EQ(docked.full.width, f.host.clientRect.width);
  docked.secondText = L"2";
  docked.procPaint();
  EXPECT_EQ(f.pixel(docked, docked.full.width - 2, 2), f.colour(StyleBrushList::TitleHeader));
  // The bar leaves the last row of its rectangle in the background colour.
  EXPECT_EQ(f.pixel(docked, docked.full.width - 2, docked.full.height - 1), f.colour(StyleBrushList::Background));
  f.host.floating = 1;
  // The floating state is taken up when the header is placed: it then gives up its whole rectangle
  // and takes no mouse.
  docked.procPlace();
  EXPECT_FALSE(docked.hitTestable);
  EXPECT_EQ(docked.full, (Window::Rect{0, 0, 0, 0}));
}
