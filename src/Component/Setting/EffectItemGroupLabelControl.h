#pragma once
// The fold row of an item group (a group-label item), or of an effect of a shared block (built
// without an item: the effect's first item keeps the folded state). A press on the row folds or
// opens the group; folding is no edit (no undo step).
#include <memory>

#include "Component/Setting/EffectItemBaseControl.h"
#include "Control/ButtonControl.h"
#include "Control/TextControl.h"

namespace Component {

class EffectSetting;

class EffectItemGroupLabelControl : public EffectItemBaseControl {
public:
  EffectItemGroupLabelControl(Window::ControlContainer* parent, EffectSetting& block,
                              const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem* item);
  ~EffectItemGroupLabelControl() override;

  Effect::EffectItem* getItem() override { return item; }
  bool folded() const;
  void toggle();

  EffectSetting& block;
  Effect::EffectItem* item;     // the label item, or none for an effect's head
  Effect::EffectItem* flagItem; // where the folded state lives
  std::unique_ptr<Control::IconButtonControl> icon;
  std::unique_ptr<Control::TextControl> text;
};

} // namespace Component
