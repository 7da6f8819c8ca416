/*
 * Shows a button item as one text button over the item's share of the line. The item's callback is
 * looked up at each press, so an item without one ignores it.
 */
#include "Component/Setting/EffectItemButtonControl.h"

namespace Component {

EffectItemButtonControl::EffectItemButtonControl(Window::ControlContainer* parent,
                                                 const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  setShare(item->left, item->right);
  button = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, 0, 0, 0);
  button->text = item->getShownName();
  button->onClick = [this](Control::ButtonControl*) {
    if (item->callback)
      item->callback();
  };
}

EffectItemButtonControl::~EffectItemButtonControl() { button.reset(); }

} // namespace Component
