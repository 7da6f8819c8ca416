#pragma once
// The rows of integer items: a label and a slider; a gesture is one undo step of the focused
// object only. The layer range of a control object shows "---" for 0 and records the object's
// layer range, so that its layer table is normalised again.
#include <memory>

#include "Component/Setting/EffectItemControl.h"
#include "Control/SliderInputControl.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemInteger.h"

namespace Component {

class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
  EffectItemIntegerControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item, bool layerRange = false);
  ~EffectItemIntegerControl() override;
  void updateValue() override;

  std::unique_ptr<Control::TextControl> label;
  std::unique_ptr<Control::SliderInputControl> slider;
  bool layerRange;

private:
  void change();
};

} // namespace Component
