/*
 * Shows one fold row and flips the folded flag kept in an effect item. The chevron is chosen only
 * in the constructor, so toggle writes the flag and has the owning block rebuild its rows, which
 * makes a fresh row read the new state.
 */
#include "Component/Setting/EffectItemGroupLabelControl.h"

#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItem.h"
#include "Window/Style.h"
#include "Window/Translate.h"

namespace Component {

EffectItemGroupLabelControl::EffectItemGroupLabelControl(Window::ControlContainer* parent, EffectSetting& b,
                                                         const std::shared_ptr<Effect::EffectBase>* e,
                                                         Effect::EffectItem* it)
    : EffectItemBaseControl(parent, e, rowHeight()), block(b), item(it),
      flagItem(it ? it : ((*e)->items.empty() ? nullptr : (*e)->items.front()))
{
  // The icon is a square of the row height s; the text starts 2 further right.
  const int s = Window::Style::settingItemHeight;
  icon = std::make_unique<Control::IconButtonControl>(inner.get(), 0, 0, s, 0);
  icon->icon = folded() ? &Media::iconChevronRight : &Media::iconChevronDown;
  icon->onClick = [this](Control::ButtonControl*) { toggle(); };
  const std::wstring name = item ? item->getShownName() : Window::translate("Effect", (*e)->displayName);
  text = std::make_unique<Control::TextControl>(inner.get(), s + 2, 0, 0, 0, name, 0);
  // A press beside the icon takes the same path as the icon's own click.
  clickCallback = [this] { toggle(); };
}

EffectItemGroupLabelControl::~EffectItemGroupLabelControl()
{
  text.reset();
  icon.reset();
}

// Without a flag item, as for an effect with no items, the row counts as open and toggle does
// nothing.
bool EffectItemGroupLabelControl::folded() const { return flagItem && flagItem->folded; }

void EffectItemGroupLabelControl::toggle()
{
  if (!flagItem)
    return;
  flagItem->folded = flagItem->folded ? 0 : 1;
  EffectSetting& owner = block;
  SettingComponent* w = window;
  // the rows (this one too) are rebuilt: nothing of this object is used after the call
  owner.rebuildItemControls();
  if (w) {
    w->layoutEffectSettings();
    w->procMove();
    w->procPaint();
  }
}

} // namespace Component
