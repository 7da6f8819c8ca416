/*
 * Picks the row control that shows an effect item in the setting window, and lets the effect code
 * reach rows that already exist. installItemControlFactory registers the functions of the unnamed
 * namespace as hooks on the item classes. makeControl then turns one item into one control, while
 * the other block hooks look a row up by its item and change it, so they take effect only once
 * that row is in the block.
 */
#include "Component/Setting/ItemControlFactory.h"

#include "Component/Setting/EffectItemButtonControl.h"
#include "Component/Setting/EffectItemCheckControl.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/EffectItemFileControls.h"
#include "Component/Setting/EffectItemFontSelectControl.h"
#include "Component/Setting/EffectItemIntegerControl.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectItemSelectControl.h"
#include "Component/Setting/EffectItemTextControls.h"
#include "Component/Setting/EffectSetting.h"
#include "Control/SliderSetting.h"
#include "Effect/Item/EffectItemButton.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Item/EffectItemYUV.h"

namespace Component {
namespace {

// An empty result means the item gets no row. The kind alone chooses the control class, and
// several kinds may share one.
Effect::ItemControl makeControl(Effect::EffectItem& item, Window::WindowClient*, EffectSetting& block)
{
  using K = Effect::EffectItemKind;
  Window::ControlContainer* parent = &block.items;
  // An input block makes rows of two effects, so the effect being built goes first and the block's
  // own is the fallback. The address of the shared_ptr is passed on, not a copy, so no reference
  // is added here.
  const std::shared_ptr<Effect::EffectBase>* effect = block.buildingEffect ? block.buildingEffect : &block.effect;
  switch (item.kind) {
  case K::Number:
  case K::PlayPosition:
    // The cast yields null if the item's class doesn't match its kind, so a mismatch ends like a
    // cleared hasControl: no row.
    if (auto* n = dynamic_cast<Effect::EffectItemNumber*>(&item); n && n->hasControl)
      return std::make_shared<EffectItemNumberControl>(parent, effect, item);
    return {};
  case K::Check:
  case K::CheckInteger:
    if (auto* c = dynamic_cast<Effect::EffectItemCheck*>(&item); c && c->hasControl)
      return std::make_shared<EffectItemCheckControl>(parent, effect, item);
    return {};
  case K::CheckButton:
    return std::make_shared<EffectItemCheckButtonControl>(parent, effect, item);
  case K::Select:
    return std::make_shared<EffectItemSelectControl>(parent, effect, item);
  case K::FontSelect:
    return std::make_shared<EffectItemFontSelectControl>(parent, effect, item);
  case K::SelectButton:
    return std::make_shared<EffectItemSelectButtonControl>(parent, effect, item);
  case K::Integer:
    if (auto* i = dynamic_cast<Effect::EffectItemInteger*>(&item); i && i->hasControl)
      return std::make_shared<EffectItemIntegerControl>(parent, effect, item);
    return {};
  case K::LayerRange:
    // Shares the integer control, told apart by the trailing true, and gets its row without a
    // hasControl test.
    return std::make_shared<EffectItemIntegerControl>(parent, effect, item, true);
  case K::String:
  case K::String2:
    return std::make_shared<EffectItemStringControl>(parent, effect, item);
  case K::Text:
    return std::make_shared<EffectItemTextControl>(parent, effect, item);
  case K::Color:
  case K::OptionalColor:
    return std::make_shared<EffectItemColorControl>(parent, effect, item);
  case K::File:
    return std::make_shared<EffectItemFileControl>(parent, effect, item);
  case K::FigureSelect:
    return std::make_shared<EffectItemComboFileControl>(parent, effect, item);
  case K::MediaFile:
    return std::make_shared<EffectItemMediaFileControl>(parent, effect, item);
  case K::MaskSelect:
    return std::make_shared<EffectItemMaskSelectControl>(parent, effect, item);
  case K::Scene:
    return std::make_shared<EffectItemSceneControl>(parent, effect, item);
  case K::Button:
    return std::make_shared<EffectItemButtonControl>(parent, effect, item);
  // A kind without a case ends here silently, so a new kind that needs a row must be added above.
  default:
    return {};
  }
}

// Works on a row of any control class, as no cast is made; false tells the caller that the item
// has no row in this block.
bool givePopupCallback(Effect::EffectItem& item, EffectSetting& block)
{
  EffectItemBaseControl* row = block.findItemControl(&item);
  if (!row)
    return false;
  EffectItemFileControl::setPopupCallback(*row);
  return true;
}

bool giveValueConverter(Effect::EffectItemNumber& item, EffectSetting& block,
                        Effect::EffectItemNumber::ValueConverter toText,
                        Effect::EffectItemNumber::ValueConverter fromText, double step)
{
  // A dynamic_cast of null is null, so the one test below covers both a missing row and a row of
  // another class.
  auto* row = dynamic_cast<EffectItemNumberControl*>(block.findItemControl(&item));
  if (!row)
    return false;
  row->setValueConverter(std::move(toText), std::move(fromText), step);
  return true;
}

// Reads the setting on each call, so a change shows at the next query.
bool positionsShownAsFrames() { return Control::SliderSetting::get().DisplayPositionByFrame != 0; }

bool giveYUVButton(Effect::EffectItemYUV& yuv, Effect::EffectItem& file, EffectSetting& block, bool rangeFixed)
{
  // The row is found by the file item; the YUV item is only handed to it for its button.
  auto* row = dynamic_cast<EffectItemFileControl*>(block.findItemControl(&file));
  if (!row)
    return false;
  row->setYUVButton(yuv, rangeFixed);
  return true;
}

} // namespace

void installItemControlFactory()
{
  Effect::EffectItem::setControlFactory(&makeControl);
  Effect::EffectItem::setPopupHook(&givePopupCallback);
  // Both hooks go in one braced list, matched by position: converter first, then the frame query.
  Effect::EffectItemNumber::setRowHooks({&giveValueConverter, &positionsShownAsFrames});
  Effect::EffectItemYUV::setButtonHook(&giveYUVButton);
}

} // namespace Component
