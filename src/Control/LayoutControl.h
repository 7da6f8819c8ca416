#pragma once
// A passive rectangle placed as fractions of its anchored area, the parent of rows of controls.
#include "Window/WindowControl.h"

namespace Control {

class LayoutControl : public Window::WindowControl {
public:
  LayoutControl(Window::ControlContainer* container, int x, int y, int w, int h);
  LayoutControl(Window::WindowControl* parent, int x, int y, int w, int h);
  void procPaint() override {}
  void procPlace() override;

  float left = 0, top = 0, right = 1, bottom = 1;
};

} // namespace Control
