// Controls place themselves by anchors inside their container and are hit only where visible.
#include <gtest/gtest.h>

#include "Window/WindowControl.h"
#include "WindowTestSupport.h"

using namespace WindowTest;

namespace {

// Draws nothing, since these tests look only at place, priority and hits.
class Box : public Window::WindowControlRenderTarget {
public:
  using WindowControlRenderTarget::WindowControlRenderTarget;
  void procPaint() override {}
};

} // namespace

TEST(Control, AnchorsClippingAndPriority)
{
  Services s(800, 600);
  Panel* panel = s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true});
  s.layout();
  const Window::Rect r = panel->clientRect;
  Window::ControlContainer c(panel, 0, 0, panel->priority, &panel->clientRect, &panel->clientRect);
  // Arguments are x, y, width and height. A size of zero or less runs to the far edge, less that
  // amount: right starts at y 2 with height -2 and gets the panel's height minus 4.
  Box strip(&c, 0, 0, 0, 24);
  Box right(&c, -30, 2, 28, -2);
  Box wide(&c, 10, 10, -100000, 10);
  Box outside(&c, r.width + 10, 0, 20, 20);
  Box partly(&c, -10, 30, 20, 20);
  Box inner(&right, 2, 2, 10, 10);
  c.layout();
  EXPECT_EQ(strip.full, (Window::Rect{r.x, r.y, r.width, 24}));
  EXPECT_EQ(right.full, (Window::Rect{r.x + r.width - 30, r.y + 2, 28, r.height - 4}));
  EXPECT_EQ(wide.full.width, 0); // a negative width beyond the reference gives zero, not less
  EXPECT_EQ(outside.visible.width, 0);
  EXPECT_EQ(partly.full.width, 20);
  // It starts 10 before the right edge and is 20 wide, so half of it is cut off.
  EXPECT_EQ(partly.visible.width, 10); // clipped to the panel, hit only there
  EXPECT_EQ(strip.priority, panel->priority + 1);
  EXPECT_EQ(inner.priority, right.priority + 1);
  // The lock that hitTest leaves behind has to be released after each call, also when nothing was
  // hit.
  auto hit = [&](int x, int y) {
    auto* m = s.mouse->hitTest(s.main(), x, y);
    s.mouse->unlock();
    return m;
  };
  EXPECT_EQ(hit(inner.visible.x + 1, inner.visible.y + 1), &inner); // inside another control: hit first
  EXPECT_EQ(hit(r.x + r.width + 15, r.y + 5), nullptr);
  // right covers this point too, from 30 to 2 before the edge; partly, added later to the same
  // container, is the one hit.
  EXPECT_EQ(hit(r.x + r.width - 5, r.y + 40), &partly); // a negative x counts from the right edge
}

TEST(Control, RemovingAChildKeepsTheOrderOfTheOthers)
{
  Services s(800, 600);
  Panel* panel = s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true});
  s.layout();
  Window::ControlContainer c(panel, 0, 0, 100, &panel->clientRect, &panel->clientRect);
  Box a(&c, 0, 0, 10, 10);
  // On the heap so that it can end before its siblings; its destructor takes it out of the
  // container's list.
  auto b = std::make_unique<Box>(&c, 10, 0, 10, 10);
  Box d(&c, 20, 0, 10, 10);
  b.reset();
  ASSERT_EQ(c.children.size(), 2u);
  EXPECT_EQ(c.children[0], &a);
  EXPECT_EQ(c.children[1], &d);
}

namespace {

class Picker : public Box {
public:
  using Box::Box;
  // A null colour means that the pick was cancelled, so the call alone does not tell that a colour
  // was chosen.
  void procPickColor(const unsigned char* rgb) override
  {
    got = true;
    hadColour = rgb != nullptr;
  }
  void procKeyRelease() override { ++released; }
  bool got = false, hadColour = false;
  int released = 0;
};

} // namespace

TEST(Control, ColourPickEndsOnPressAndKeyHoldEndsOnKeyUp)
{
  Services s(800, 600);
  Panel* panel = s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true});
  s.layout();
  Window::ControlContainer c(panel, 0, 0, 100, &panel->clientRect, &panel->clientRect);
  Picker p(&c, 0, 0, 50, 50);
  c.layout();
  s.mouse->startPickColor(&p);
  EXPECT_EQ(s.mouse->appliedCursor, Window::MouseCursor::Cursor130);
  move(s.main(), 300, 300);
  press(s.main(), 300, 300); // outside the picker: the screen pixel is picked
  release(s.main(), 300, 300);
  EXPECT_TRUE(p.got);
  EXPECT_TRUE(p.hadColour);
  EXPECT_EQ(s.mouse->pickObject, nullptr);
  p.got = false;
  s.mouse->startPickColor(&p);
  key(s.main(), Qt::Key_A); // a key cancels it
  EXPECT_TRUE(p.got);
  EXPECT_FALSE(p.hadColour);
  // a held key is released with its key, a focus-bound hold when the focus goes
  EXPECT_TRUE(s.mouse->holdKey(&p, 'B'));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
  // sendEvent delivers before it returns, so the count can be read at once: the press must not end
  // the hold, only the release of the same key.
  QCoreApplication::sendEvent(s.main(), &down);
  EXPECT_EQ(p.released, 0);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier);
  QCoreApplication::sendEvent(s.main(), &up);
  EXPECT_EQ(p.released, 1);
  // The second hold ends with the focus and not with a key, so the control needs the focus before
  // it.
  p.setFocus(true);
  s.mouse->holdKey(&p, 0x10000);
  p.setFocus(false);
  EXPECT_EQ(p.released, 2);
}

TEST(Control, TheWindowShowsItsBackBufferBelowTheMenuBar)
{
  Services s(400, 300);
  s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true}, Qt::blue);
  s.layout();
  const QImage shot = s.main()->grab().toImage();
  // The grab includes the menu bar, so client row 100 is found at top + 100, and top / 2 lies
  // inside the bar, where the panel's blue must not reach.
  const int top = s.main()->clientTop();
  EXPECT_GT(top, 0);
  EXPECT_EQ(shot.pixelColor(100, top + 100), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(100, top / 2), QColor(Qt::blue));
}
