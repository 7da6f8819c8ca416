#pragma once
// The row of a button item: one text button taking the item's part of the row; a press runs the
// item's own callback (the effect decides what happens).
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Control/TextButtonControl.h"
#include "Effect/Item/EffectItemButton.h"

namespace Component {

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
public:
  EffectItemButtonControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
  ~EffectItemButtonControl() override;

  std::unique_ptr<Control::TextButtonControl> button;
};

} // namespace Component
