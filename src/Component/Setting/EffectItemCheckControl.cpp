/*
 * Shows an on/off item as a check box with a label or as a check button. A click on the widget and
 * a press elsewhere on the row both end in applyCheck, which writes through applyCheckValue and
 * then reads the state back from the item. The item's value is therefore the source of truth and
 * the widget's checked flag only mirrors it.
 */
#include "Component/Setting/EffectItemCheckControl.h"

#include "Effect/Item/EffectItemCheck.h"

namespace Component {
namespace {

template <class Control>
void applyCheckValue(Control& control, bool on)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  // The value is stored as 1 or 0, though reading treats any nonzero value as on.
  control.applyValue(section, [on](Effect::EffectItemCheck& it) { it.value = on ? 1 : 0; });
  // The section is still open here and closes when the function returns.
  control.updateValue();
}

} // namespace

EffectItemCheckControl::EffectItemCheckControl(Window::ControlContainer* parent,
                                               const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  const int s = rowHeight();
  check = std::make_unique<Control::CheckButtonControl>(inner.get(), 0, 0, s, 0);
  check->setCheckCallback([this](Control::CheckButtonControl* c) { applyCheck(c->checked); });
  label = std::make_unique<Control::TextControl>(inner.get(), s + marginWidth, 0, 0, 0, item->getShownName(), 0);
  // A press on the row does not go through the widget, so the flag is flipped by hand before it is
  // applied.
  clickCallback = [this] {
    check->checked = !check->checked;
    applyCheck(check->checked);
  };
  updateValue();
}

EffectItemCheckControl::~EffectItemCheckControl()
{
  label.reset();
  check.reset();
}

void EffectItemCheckControl::updateValue()
{
  check->checked = item->value != 0;
  check->procPaint();
}

void EffectItemCheckControl::applyCheck(bool on) { applyCheckValue(*this, on); }

EffectItemCheckButtonControl::EffectItemCheckButtonControl(Window::ControlContainer* parent,
                                                           const std::shared_ptr<Effect::EffectBase>* e,
                                                           Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  // Only a check button item has a share of the line. Any other check item keeps the default of 0
  // to 1, the full width.
  if (auto* b = dynamic_cast<Effect::EffectItemCheckButton*>(item))
    setShare(b->left, b->right);
  button = std::make_unique<Control::CheckTextButtonControl>(inner.get(), 0, 0, 0, 0);
  button->text = item->getShownName();
  button->setCheckCallback([this](Control::CheckButtonControl* c) { applyCheck(c->checked); });
  clickCallback = [this] {
    button->checked = !button->checked;
    applyCheck(button->checked);
  };
  updateValue();
}

EffectItemCheckButtonControl::~EffectItemCheckButtonControl() { button.reset(); }

void EffectItemCheckButtonControl::updateValue()
{
  button->checked = item->value != 0;
  button->procPaint();
}

void EffectItemCheckButtonControl::applyCheck(bool on) { applyCheckValue(*this, on); }

} // namespace Component
