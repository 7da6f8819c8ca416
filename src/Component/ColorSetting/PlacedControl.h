#pragma once
// A control of the colour setting window: placed at the rectangle the window's layout computes
// (relative to the panel), which may be empty (a row block hidden in a narrow window).
#include "Window/WindowControl.h"

namespace Component {

class EffectColorSettingComponent;

class PlacedControl : public Window::WindowControlRenderTarget {
public:
  PlacedControl(Window::ControlContainer* container, EffectColorSettingComponent* owner)
      : WindowControlRenderTarget(container, 0, 0, 0, 0), owner(owner)
  {}
  void procPlace() override
  {
    const Window::Rect& r = *reference;
    setRect(r.x + place.x, r.y + place.y, r.x + place.x + place.width, r.y + place.y + place.height);
  }

  EffectColorSettingComponent* owner;
  Window::Rect place;
};

} // namespace Component
