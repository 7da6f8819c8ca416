#pragma once
// The colour setting window's two blocks of three slider rows: hue, saturation and value
// (0..360, 0..100, 0..100 in tenths) and red, green and blue bytes (0..255). The three fields of
// a block form one Tab chain.
#include <array>
#include <memory>
#include <vector>

#include "Component/ColorSetting/PlacedControl.h"

namespace Control {
class EditFocusGroup;
class LayoutControl;
class SliderInputControl;
class TextControl;
} // namespace Control

namespace Component {

class EffectColorInputBase : public PlacedControl {
public:
  EffectColorInputBase(Window::ControlContainer* container, EffectColorSettingComponent* owner);
  ~EffectColorInputBase() override;

  void procPaint() override;
  void procMove() override;
  // Reloads the three values from the window and re-applies the slider options.
  virtual void updateValues() = 0;

  int itemHeight;
  int pitch;
  std::unique_ptr<Control::LayoutControl> rows;
  std::array<std::unique_ptr<Control::TextControl>, 3> labels;
  std::array<std::unique_ptr<Control::SliderInputControl>, 3> sliders;

protected:
  void build(const wchar_t* const names[3], double maximum, double step);
  void applyOptions();
  virtual void changed(int row, double value) = 0;
  std::shared_ptr<std::vector<Control::EditFocusGroup*>> focusGroup_;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
public:
  EffectColorInputHSVControl(Window::ControlContainer* container, EffectColorSettingComponent* owner);
  void updateValues() override;

protected:
  void changed(int row, double value) override;
};

class EffectColorInputRGBControl : public EffectColorInputBase {
public:
  EffectColorInputRGBControl(Window::ControlContainer* container, EffectColorSettingComponent* owner);
  void updateValues() override;

protected:
  void changed(int row, double value) override;
};

} // namespace Component
