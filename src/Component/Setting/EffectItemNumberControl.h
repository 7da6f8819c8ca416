#pragma once
// The row of a number item: a label button (movement menu, and an icon for the movement's
// parameters or its time curve) and one or two sliders showing the values of the setting
// window's current section. A slider gesture is one undo step over every selected object whose
// same item has the same movement and number of points.
#include <functional>
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Control/SliderInputControl.h"
#include "Control/TextIconButtonControl.h"
#include "Effect/Item/EffectItemNumber.h"

namespace Component {

class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
public:
  EffectItemNumberControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
  ~EffectItemNumberControl() override;

  void updateValue() override;
  void updateCurrentSection() override;
  void procMove() override;
  void setValueConverter(std::function<double(double, bool)> toText, std::function<double(double, bool)> fromText,
                         double step);

  // Calls back with the target's own item, then with each matching number item of the other
  // selected objects.
  void forEachSameItem(const std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)>& f);

  bool twoSliders() const;
  int computeCurrentIndex() const;

  // Opens the time-curve window on an item of a time-control movement; the label's icon is
  // greyed while the program has none.
  static inline std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)> openTimeSetting;
  // Told after the item was given a time-control movement (the window may take it as its target).
  static inline std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)> targetTimeMovement;

  std::unique_ptr<Control::TextIconButtonControl> label;
  std::unique_ptr<Control::LayoutControl> sliderArea;
  std::unique_ptr<Control::SliderInputControl> startSlider, endSlider;
  int pointCount = 0;
  int currentIndex = 0;

private:
  void setUpSlider(Control::SliderInputControl& slider, bool isEnd);
  void changeValue(Control::SliderInputControl& slider, bool isEnd);
  void showMovementMenu();
  void updateMovement(const Effect::MovementDefine& define);
  void updateMovementFlag(int flag);
  // A movement change: the blocks rebuilt, the panels refreshed, the target edited, a step opened.
  void markMovementEdit(Edit::UpdateSection& section) const;
  std::wstring movementTip() const;
};

} // namespace Component
