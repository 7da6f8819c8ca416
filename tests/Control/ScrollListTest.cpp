// Scroll bars: geometry, the minimum thumb, requests and their clamps; item lists: the bar that
// appears when rows overflow, reordering at the drag threshold and scrolling by dragging.
#include <gtest/gtest.h>

#include "Control/ListItemControl.h"
#include "Control/ScrollBarControl.h"
#include "ControlTestSupport.h"
#include "Window/Style.h"

using namespace ControlTest;

namespace {

struct Requests {
  std::vector<int> got;
  void attach(Control::ScrollBarControl& b)
  {
    b.onChange = [this](Control::ScrollBarControl* bar, int start) {
      got.push_back(start);
      bar->setView(start, start + bar->viewEnd - bar->viewStart);
    };
  }
};

} // namespace

TEST(ScrollBar, GeometryAndTheShortestThumb)
{
  Fixture f(300, 300);
  struct Case {
    int w, h, minimum, maximum, start, end;
    int arrow, track, thumbLength;
  } cases[] = {
      {8, 10, 0, 100, 0, 100, 2, 6, 13},           // tiny bar: arrows of 2, a track of 6
      {20, 200, 0, 100, 0, 100, 20, 160, 167},     // view = range: the track plus 3 at each end
      {20, 200, 0, 10000, 0, 0, 20, 160, 7},       // a view of one position: never below 7 pixels
      {20, 200, 0, 10000, 5000, 5000, 20, 160, 7}, // ... wherever it is
  };
  for (const Case& c : cases) {
    Control::ScrollBarControl bar(&f.area, 0, 0, c.w, c.h);
    bar.minimum = c.minimum;
    bar.maximum = c.maximum;
    bar.procMove();
    bar.setView(c.start, c.end);
    EXPECT_TRUE(bar.vertical);
    EXPECT_EQ(bar.arrowSize, c.arrow) << c.h;
    EXPECT_EQ(bar.trackLength, c.track) << c.h;
    EXPECT_EQ(bar.thumb->area.height, c.thumbLength) << c.h << " " << c.start;
    EXPECT_EQ(bar.forward->full.y, bar.full.y + c.h - c.arrow);
  }
  Control::ScrollBarControl across(&f.area, 0, 0, 0, 20); // stretching across: horizontal
  EXPECT_FALSE(across.vertical);
  EXPECT_EQ(across.forward->icon, &Media::iconPlay);
}

TEST(ScrollBar, ArrowsPagingWheelAndThumbAskForClampedStarts)
{
  Fixture f(300, 300);
  Control::ScrollBarControl bar(&f.area, 0, 0, 20, 200);
  bar.maximum = 1000;
  bar.step = 10;
  bar.procMove();
  bar.setView(0, 99);
  Requests r;
  r.attach(bar);
  WindowTest::wheel(f.win(), bar.full.x + 10, bar.full.y + 100, -120); // towards the user: forward
  f.click(*bar.forward, 10, 10);
  f.later();
  f.click(bar, 10, 190 - 25); // below the thumb: one view length on
  EXPECT_EQ(r.got, (std::vector<int>{10, 20, 119}));
  bar.requestScroll(bar.viewStart); // the same start asks for nothing
  bar.requestScroll(5000);          // beyond the end: the last full view
  EXPECT_EQ(r.got.back(), 1000 - 99);
  // the thumb follows the mouse over the track: 160 pixels for 1000 positions
  r.got.clear();
  bar.setView(0, 99);
  const Window::Rect t = bar.thumb->area;
  WindowTest::drag(f.win(), t.x + 5, t.y + 5, t.x + 5, t.y + 5 + 16);
  EXPECT_EQ(r.got.back(), 100);
  // a view larger than the range never asks for a start before the minimum
  r.got.clear();
  bar.setView(0, 99);
  bar.maximum = 50; // the range shrank under the view
  bar.requestScroll(30);
  EXPECT_TRUE(r.got.empty());
  bar.scrollToRatio(0.5); // nothing to centre
  EXPECT_EQ(bar.viewStart, 0);
}

TEST(ScrollBar, ScrollToRatioCentresTheView)
{
  Fixture f(300, 300);
  Control::ScrollBarControl bar(&f.area, 0, 0, 20, 200);
  bar.maximum = 999;
  bar.setView(0, 99);
  bar.scrollToRatio(0.5);
  EXPECT_EQ(bar.viewStart, 451);
  bar.scrollToRatio(1.0);
  EXPECT_EQ(bar.viewStart, 900);
}

namespace {

// A row that drags itself, as the panels' rows do.
class Row : public Window::WindowControlRenderTarget {
public:
  Row(Control::ListItemControl* list, int height, int index, bool movable)
      : WindowControlRenderTarget(&list->rowContainer, 0, 0, 0, height), list(list)
  {
    item = new Item(list, this, index, movable);
  }
  struct Item : Control::ListItemBase {
    Item(Control::ListItemControl* l, Window::WindowControl* c, int i, bool m)
        : ListItemBase(l, c), index(i), id(i), movable(m)
    {}
    ~Item() override { delete control; }
    int getIndex() override { return index; }
    void setIndex(int i) override { index = i; }
    bool isMovable() override { return movable; }
    int index;
    int id; // which row it is, whatever its place
    bool movable;
  };
  void procPaint() override {}
  void procLButtonDown(int x, int y) override { mouse->captureMouse(x, y, Window::MouseCursor::Arrow); }
  void procMouseDrag(int dx, int dy) override
  {
    item->dragActive = true;
    list->dragItem(item, mouse->originX + dx, mouse->originY + dy);
  }
  void procMouseRelease() override { item->dragActive = false; }
  Control::ListItemControl* list;
  Item* item;
};

struct ListFixture : Fixture {
  ListFixture() : Fixture(300, 300), list(&host.controls, 40)
  {
    list.anchorH = 200;
    s.mouse->dragWidth = s.mouse->dragHeight = 1;
  }
  void addRows(int n, int height = 22, bool movable = true)
  {
    for (int i = 0; i < n; ++i) {
      auto* row = new Row(&list, height, int(list.items.size()), movable);
      list.items.push_back(row->item);
    }
    list.updateItemLayout();
    host.controls.layout();
  }
  std::vector<int> order()
  {
    std::vector<int> out;
    for (auto* r : list.items)
      out.push_back(static_cast<Row::Item*>(r)->id);
    return out;
  }
  Control::ListItemControl list;
};

} // namespace

TEST(ItemList, TheScrollBarAppearsWhenRowsOverflowAndNarrowsThem)
{
  ListFixture f;
  f.addRows(5); // 110 of 200: fits
  EXPECT_FALSE(f.list.scrollBar->hitTestable);
  EXPECT_EQ(f.list.items[0]->control->full.width, f.list.full.width);
  f.addRows(10); // 330: overflows
  EXPECT_TRUE(f.list.scrollBar->hitTestable);
  EXPECT_EQ(f.list.items[0]->control->full.width, f.list.full.width - Window::Style::scrollBarSize);
  EXPECT_EQ(f.list.scrollBar->step, 2 * 330 / 15);
  WindowTest::wheel(f.win(), f.list.full.x + 20, f.list.full.y + 20, -120);
  EXPECT_EQ(f.list.scrollOffset(), 44);
  EXPECT_EQ(f.list.items[0]->control->full.y, f.list.full.y - 44);
  f.list.setListScroll(100000); // clamped to the last full view
  EXPECT_EQ(f.list.scrollOffset(), 330 - 200);
}

TEST(ItemList, RowsSwapPastTheThresholdOnly)
{
  struct Case {
    int row, dy;
    std::vector<int> expected;
  } cases[] = {
      {1, -5, {1, 0, 2}},                      // five pixels above its own top over an equal neighbour: swapped
      {1, -4, {0, 1, 2}},                      // four: not yet
      {1, 27, {0, 2, 1}},                      // downwards past min(22, 22) + 4
      {1, 26, {0, 1, 2}}, {0, -30, {0, 1, 2}}, // the first row has nothing above it
  };
  for (const Case& c : cases) {
    ListFixture f;
    f.addRows(3);
    const Window::Rect& r = f.list.items[size_t(c.row)]->control->full;
    WindowTest::drag(f.win(), r.x + 30, r.y, r.x + 30, r.y + c.dy);
    EXPECT_EQ(f.order(), c.expected) << c.row << " " << c.dy;
  }
  ListFixture fixed;
  fixed.addRows(3, 22, false);
  const Window::Rect& r = fixed.list.items[1]->control->full;
  WindowTest::drag(fixed.win(), r.x + 30, r.y, r.x + 30, r.y - 20);
  EXPECT_EQ(fixed.order(), (std::vector<int>{0, 1, 2})); // rows that cannot move stay
}

TEST(ItemList, DraggingAboveTheListScrollsByHalfTheDistanceAndTheRightButtonGrabs)
{
  ListFixture f;
  f.addRows(20); // 440 of 200
  f.list.setListScroll(100);
  f.host.controls.layout();
  Row* row = static_cast<Row*>(f.list.items[6]->control);
  const int x = row->full.x + 30, y = row->full.y + 5;
  WindowTest::press(f.win(), x, y);
  WindowTest::move(f.win(), x, f.list.visible.y - 20, Qt::LeftButton);
  EXPECT_EQ(f.list.scrollOffset(), 90);
  WindowTest::release(f.win(), x, f.list.visible.y - 20);
  f.later();
  // the content follows the mouse while the right button holds it
  const int gx = f.list.full.x + 50, gy = f.list.full.y + 100;
  WindowTest::press(f.win(), gx, gy, Qt::RightButton);
  WindowTest::move(f.win(), gx, gy + 30, Qt::RightButton);
  EXPECT_EQ(f.list.scrollOffset(), 60);
  WindowTest::release(f.win(), gx, gy + 30, Qt::RightButton);
}
