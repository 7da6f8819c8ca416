#pragma once
// The timeline's zoom gauge: a row of segments, lit up to the current zoom level. A press or a
// drag along it asks for the zoom at the mouse (between table levels), the wheel for the next
// level. The gauge only reports; its owner sets the zoom and then updates the gauge.
#include <functional>

#include "Edit/FrameZoom.h"
#include "Window/WindowControl.h"

namespace Control {

class ZoomGaugeControl : public Window::WindowControlRenderTarget {
public:
  // At x 0, y 0 of the container with that width and the container's height.
  ZoomGaugeControl(Window::ControlContainer* container, int width);

  // The zoom asked for at a position (control coordinates).
  Edit::FrameZoom zoomAt(int x) const;

  void procMove() override;
  void procPaint() override;
  void procLButtonDown(int x, int y) override;
  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseWheel(int x, int y, int delta) override;
  void procMouseHover() override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }

  Edit::FrameZoom value{10000};
  int segmentCount = 0;
  int segmentWidth = 1;
  int offset = 0;
  int litCount = 0;
  std::function<void(ZoomGaugeControl*, Edit::FrameZoom)> onChange;

private:
  void report(Edit::FrameZoom wanted);
  int pressX_ = 0;
};

} // namespace Control
