#pragma once
// The rows of check items: a check box with the item's name, or a check button that takes the
// item's part of the row. A press anywhere on the row toggles the check; each toggle is one undo
// step and reaches the same item of every other selected object.
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Control/CheckButtonControl.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemCheck.h"

namespace Component {

class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
  EffectItemCheckControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                         Effect::EffectItem& item);
  ~EffectItemCheckControl() override;
  void updateValue() override;
  // Writes the state in one step.
  void applyCheck(bool on);

  std::unique_ptr<Control::CheckButtonControl> check;
  std::unique_ptr<Control::TextControl> label;
};

class EffectItemCheckButtonControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
  EffectItemCheckButtonControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                               Effect::EffectItem& item);
  ~EffectItemCheckButtonControl() override;
  void updateValue() override;
  void applyCheck(bool on);

  std::unique_ptr<Control::CheckTextButtonControl> button;
};

} // namespace Component
