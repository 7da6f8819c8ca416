#pragma once
// A bitmap button that changes a value by dragging up and down: two pixels upward add one. The
// value and its text come from the subclass (a panel's volume button, for example).
#include <string>

#include "Control/ButtonControl.h"

namespace Component {

class SliderButtonControl : public Control::BitmapButtonControl {
public:
  using BitmapButtonControl::BitmapButtonControl;

  void procLButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;

  virtual int getSliderValue() = 0;
  virtual std::wstring getSliderText() = 0;
  virtual void setSliderValue(int start, int offset) = 0;

  int dragStart = 0;
};

} // namespace Component
