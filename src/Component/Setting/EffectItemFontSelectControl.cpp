/*
 * Builds the row that picks a font, from the font menu behind the label or from the choice list on
 * the value button. A menu pick runs through selectFont, which turns the font's name into the
 * item's number, and then selectValue, which passes the number to applySelectPick.
 */
#include "Component/Setting/EffectItemFontSelectControl.h"

#include "Effect/Item/EffectItemFontSelect.h"
#include "Media/Text/FontDefine.h"
#include "Menu/MenuDefineBase.h"
#include "Setting/SettingService.h"
#include "Window/PopupMenu.h"

namespace Component {

EffectItemFontSelectControl::EffectItemFontSelectControl(Window::ControlContainer* parent,
                                                         const std::shared_ptr<Effect::EffectBase>* e,
                                                         Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, headerWidth, 0, 0);
  label->text = item->getShownName();
  label->onClick = [this](Control::ButtonControl*) { showFontMenu(); };
  value = makeValueButton(inner.get(), headerWidth + marginWidth, item);
  updateValue();
}

EffectItemFontSelectControl::~EffectItemFontSelectControl()
{
  // The list is closed while both buttons still exist; the buttons then go before inner, the
  // parent they were built with.
  closeChoiceList();
  value.reset();
  label.reset();
}

void EffectItemFontSelectControl::updateValue()
{
  value->text = choiceName(*item);
  value->procPaint();
}

void EffectItemFontSelectControl::selectValue(int v) { applySelectPick(*this, v); }

void EffectItemFontSelectControl::selectFont(const Media::FontDefine* font)
{
  if (!item->options)
    return;
  const std::wstring name = font ? font->name : std::wstring();
  // A null font gives an empty name. That, or a name the list lacks, falls back to the default
  // family; if this is missing too, the value stays as it was.
  if (!name.empty() && item->options->hasName(name))
    selectValue(item->options->getValue(name));
  else if (item->options->hasName(Setting::SettingService::getDefaultFontFamily()))
    selectValue(item->options->getValue(Setting::SettingService::getDefaultFontFamily()));
}

void EffectItemFontSelectControl::showFontMenu()
{
  const std::wstring* current = item->options ? item->options->findName(item->value) : nullptr;
  Window::PopupMenu menu;
  Menu::MenuDefineBase::insertFontMenu(
      menu, [this](const Media::FontDefine* font) { selectFont(font); }, current ? *current : std::wstring());
  menu.show();
}

} // namespace Component
