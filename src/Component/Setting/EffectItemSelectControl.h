#pragma once
// The rows of choice items: a label and a value button that opens the drop-down list of the
// item's choices (the wheel moves the open list), or one button taking the item's part of the
// row that opens a menu of the choices. Each pick is one undo step and reaches the same item of
// every other selected object; a value that is no choice stores the smallest choice.
#include <functional>
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Control/TextButtonControl.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemSelect.h"

namespace Component {

// Shows the choice list of a select item under its value button and applies the pick.
template <class T>
class EffectItemSelectBase {
public:
  virtual ~EffectItemSelectBase() = default;
  virtual void selectValue(int value) = 0;
  void showChoiceList();
  // The row's value button at x of the inner layout: a click opens the list, the wheel moves the
  // open list.
  std::unique_ptr<Control::TextButtonWheelControl> makeValueButton(Window::WindowControl* inner, int x, T* item);
  // Closes the list while it is open for this row (before the row goes).
  void closeChoiceList();

  Control::TextButtonWheelControl* valueButton = nullptr;
  T* selectItem = nullptr;
};

class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect>,
                                public EffectItemSelectBase<Effect::EffectItemSelect> {
public:
  EffectItemSelectControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
  ~EffectItemSelectControl() override;
  void updateValue() override;
  void selectValue(int value) override;

  std::unique_ptr<Control::TextControl> label;
  std::unique_ptr<Control::TextButtonWheelControl> value;
};

class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelect> {
public:
  EffectItemSelectButtonControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);
  ~EffectItemSelectButtonControl() override;
  void updateValue() override;
  void selectValue(int value);

  std::unique_ptr<Control::TextButtonControl> button;
};

// Fills the shared drop-down list with the choices (translated) and opens it under the value
// button, the current one marked; the wheel over the button moves the open list of that owner.
void showChoices(Control::TextButtonWheelControl& button, const Effect::EffectItemSelect::SharedList& options,
                 int current, const void* owner, const std::function<void(int)>& choose);
void bindChoiceWheel(Control::TextButtonWheelControl& button, const void* owner);

// One pick: a section, the value into this item and the matching ones, the row shown again.
void applySelectPick(EffectItemControl<Effect::EffectItemSelect>& control, int value);
// The value a pick stores: the value itself when it is a choice, else the smallest choice.
int32_t selectChoice(const Effect::EffectItemSelect& item, int32_t value);
// The shown name of the current choice.
std::wstring choiceName(const Effect::EffectItemSelect& item);

} // namespace Component
