#pragma once
// A panel that lays out and paints the controls of its container, on the offscreen main window.
#include <QColor>

#include "../Window/WindowTestSupport.h"
#include "Control/TextControl.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowControl.h"

namespace ControlTest {

using namespace WindowTest;

class Host : public Panel {
public:
  explicit Host(const char* key = "Window.host")
      : Panel(L"host", key, {0, 0, 1, 1, 4, true}, Window::FloatFrame, Qt::black),
        controls(this, 0, 0, priority, &clientRect, &clientRect)
  {}
  void procMove() override { controls.layout(); }
  void procPaint() override
  {
    Panel::procPaint();
    for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
      c->procPaint();
  }
  Window::ControlContainer controls;
};

// The services, one host panel filling the main window and a passive area at (x, y) of the
// panel that controls built with a parent are placed in.
struct Fixture {
  explicit Fixture(int areaW = 300, int areaH = 100, int x = 20, int y = 20)
      : s(800, 600), host(), area((s.layout(), &host.controls), x, y, areaW, areaH)
  {
    host.controls.layout();
  }
  QWidget* win() { return s.main(); }
  // window point of a local point of a control
  QPoint at(const Window::WindowControl& c, int x, int y) const { return {c.full.x + x, c.full.y + y}; }
  void press(const Window::WindowControl& c, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    WindowTest::press(win(), c.full.x + x, c.full.y + y, Qt::LeftButton, m);
  }
  void release(const Window::WindowControl& c, int x, int y) { WindowTest::release(win(), c.full.x + x, c.full.y + y); }
  void click(const Window::WindowControl& c, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    press(c, x, y, m);
    release(c, x, y);
  }
  void moveTo(const Window::WindowControl& c, int x, int y, Qt::MouseButton held = Qt::NoButton,
              Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    WindowTest::move(win(), c.full.x + x, c.full.y + y, held, m);
  }
  QColor pixel(const Window::WindowControl& c, int x, int y) { return s.pixel(c.full.x + x, c.full.y + y); }
  QColor colour(int entry) { return host.renderWindow->brushes.get(entry).color; }
  // the clock of the dispatcher: moves presses out of the double-click time
  void later(int ms = 1000) { s.now += ms; }

  Services s;
  Host host;
  Control::LayoutControl area;
};

} // namespace ControlTest
