#pragma once
// A vertical or horizontal bar over an integer range with a view window: two repeating arrow
// buttons, a draggable thumb, paging by a click beside the thumb and the wheel. The bar only asks
// for a new view start through its callback; the owner applies it (usually with setView).
#include <functional>
#include <memory>

#include "Control/RepeatClickButtonControl.h"
#include "Window/WindowControl.h"

namespace Control {

class ScrollBarControl : public Window::WindowControlRenderTarget {
public:
  // A height of 0 or less makes a vertical bar with triangle arrows, else a width of 0 or less a
  // horizontal one; with both positive it is vertical when narrower than high, without glyphs.
  ScrollBarControl(Window::ControlContainer* container, int x, int y, int w, int h);
  ScrollBarControl(Window::WindowControl* parent, int x, int y, int w, int h);
  ~ScrollBarControl() override;

  void setView(int start, int end);
  // Centres the view on the ratio (0..1) of the range; no callback.
  void scrollToRatio(double ratio);
  // Asks the owner for that view start (clamped) when it differs from the current one.
  void requestScroll(int start);

  void procMove() override;
  void procPaint() override;
  void procLButtonDown(int x, int y) override;
  void procMouseWheel(int x, int y, int delta) override;

  class BarMouse : public Window::WindowMouse {
  public:
    explicit BarMouse(ScrollBarControl* owner);
    void procLButtonDown(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procMouseEnter() override { owner->procPaint(); }
    void procMouseLeave() override { owner->procPaint(); }
    void procMouseRelease() override { owner->procPaint(); }
    ScrollBarControl* owner;
    Window::Rect area;
  };

  const Media::Brush* background = nullptr; // "Background" when not set
  int minimum = 0, maximum = 0;
  int viewStart = 0, viewEnd = 0;
  int step = 1;
  bool vertical = true;
  int arrowSize = 0, trackLength = 0;
  float startFraction = 0, endFraction = 1;
  float thumbStart = 0, thumbEnd = 0;
  int dragStart = 0;
  std::function<void(ScrollBarControl*, int start)> onChange;

  Window::ControlContainer buttons;
  std::unique_ptr<RepeatClickButtonControl> back, forward;
  std::unique_ptr<BarMouse> thumb;

private:
  void init(int w, int h);
  void placeThumb();
};

} // namespace Control
