#pragma once
// A horizontal position bar over an integer range with a draggable thumb and two marked ranges
// drawn on the track. The bar only asks for a new position through its callback; the owner sets
// the position and its fraction and calls updateGeometry.
#include <functional>
#include <memory>

#include "Window/WindowControl.h"

namespace Control {

class TrackBarControl : public Window::WindowControlRenderTarget {
public:
  TrackBarControl(Window::ControlContainer* container, int x, int y, int w, int h);
  TrackBarControl(Window::WindowControl* parent, int x, int y, int w, int h);
  ~TrackBarControl() override;

  // The range becomes [min(n, 0), max(n, 0)]; position and ranges are clamped to it.
  void setRange(int n);
  void setMarkRange(int start, int end);
  void setSubRange(int start, int end);
  void updateGeometry();
  void requestPosition(int position);

  void procMove() override { updateGeometry(); }
  void procPaint() override;
  void procLButtonDown(int x, int y) override;

  class BarMouse : public Window::WindowMouse {
  public:
    explicit BarMouse(TrackBarControl* owner);
    void procLButtonDown(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procMouseEnter() override { owner->procPaint(); }
    void procMouseLeave() override { owner->procPaint(); }
    void procMouseRelease() override { owner->procPaint(); }
    TrackBarControl* owner;
    Window::Rect area;
  };

  int minimum = 0, maximum = 0, position = 0;
  int markStart = 0, markEnd = 0, subStart = 0, subEnd = 0;
  int trackLength = 0;
  float halfWidth = 0, margin = 0;
  float positionFraction = 0, positionPixels = 0;
  int dragStart = 0;
  float markStartFraction = 0, markEndFraction = 0, markStartPixels = 0, markEndPixels = 0;
  float subStartFraction = 0, subEndFraction = 0, subStartPixels = 0, subEndPixels = 0;
  std::function<void(TrackBarControl*, int position)> onChange;
  std::unique_ptr<BarMouse> thumb;

private:
  void fractions();
};

} // namespace Control
