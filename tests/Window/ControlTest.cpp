// Controls place themselves by anchors inside their container and are hit only where visible.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "Window/WindowControl.h"

using namespace WindowTest;

namespace {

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
  EXPECT_EQ(partly.visible.width, 10); // clipped to the panel, hit only there
  EXPECT_EQ(strip.priority, panel->priority + 1);
  EXPECT_EQ(inner.priority, right.priority + 1);
  auto hit = [&](int x, int y) {
    auto* m = s.mouse->hitTest(s.main(), x, y);
    s.mouse->unlock();
    return m;
  };
  EXPECT_EQ(hit(inner.visible.x + 1, inner.visible.y + 1), &inner); // inside another control: hit first
  EXPECT_EQ(hit(r.x + r.width + 15, r.y + 5), nullptr);
  EXPECT_EQ(hit(r.x + r.width - 5, r.y + 40), &partly); // a negative x counts from the right edge
}

TEST(Control, RemovingAChildKeepsTheOrderOfTheOthers)
{
  Services s(800, 600);
  Panel* panel = s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true});
  s.layout();
  Window::ControlContainer c(panel, 0, 0, 100, &panel->clientRect, &panel->clientRect);
  Box a(&c, 0, 0, 10, 10);
  auto b = std::make_unique<Box>(&c, 10, 0, 10, 10);
  Box d(&c, 20, 0, 10, 10);
  b.reset();
  ASSERT_EQ(c.children.size(), 2u);
  EXPECT_EQ(c.children[0], &a);
  EXPECT_EQ(c.children[1], &d);
}
