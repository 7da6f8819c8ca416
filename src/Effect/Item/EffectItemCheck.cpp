/*
 * Holds an on/off state as a byte for three item kinds. The two derived classes inherit copying,
 * comparing and the text form "0" or "1", and add only a kind, a clone of their own type and, for
 * the button, an extent.
 */
#include "Effect/Item/EffectItemCheck.h"

namespace Effect {

EffectItemCheck::EffectItemCheck(ItemList* list, std::wstring name, bool value, bool hasControl)
    : EffectItemCheck(list, EffectItemKind::Check, std::move(name), value, hasControl)
{}

EffectItemCheck::EffectItemCheck(ItemList* list, EffectItemKind kind, std::wstring name, bool value, bool hasControl)
    : EffectItem(list, kind, std::move(name)), value(value ? 1 : 0), hasControl(hasControl ? 1 : 0)
{}

void EffectItemCheck::copyValue(const EffectItem& other) { value = sameItem<EffectItemCheck>(other).value; }

bool EffectItemCheck::equals(const EffectItem& other) const { return value == sameItem<EffectItemCheck>(other).value; }

std::unique_ptr<EffectItem> EffectItemCheck::clone() const
{
  auto item = std::make_unique<EffectItemCheck>(nullptr, name, value != 0, hasControl != 0);
  item->copyBase(*this);
  return item;
}

std::string EffectItemCheck::toString() const { return value ? "1" : "0"; }

// Any nonzero number becomes 1, so "2" is saved again as "1". Text that does not begin with a
// number makes std::stoi throw.
void EffectItemCheck::fromString(const std::string& text) { value = std::stoi(text) != 0 ? 1 : 0; }

EffectItemCheckInteger::EffectItemCheckInteger(ItemList* list, std::wstring name, bool value)
    : EffectItemCheck(list, EffectItemKind::CheckInteger, std::move(name), value, true)
{}

std::unique_ptr<EffectItem> EffectItemCheckInteger::clone() const
{
  auto item = std::make_unique<EffectItemCheckInteger>(nullptr, name, value != 0);
  item->copyBase(*this);
  // The constructor sets hasControl to 1, so an item whose flag was cleared later needs it copied
  // here.
  item->hasControl = hasControl;
  return item;
}

EffectItemCheckButton::EffectItemCheckButton(ItemList* list, std::wstring name, bool value, float left, float right)
    : EffectItemCheck(list, EffectItemKind::CheckButton, std::move(name), value, true), left(left), right(right)
{}

std::unique_ptr<EffectItem> EffectItemCheckButton::clone() const
{
  auto item = std::make_unique<EffectItemCheckButton>(nullptr, name, value != 0, left, right);
  item->copyBase(*this);
  item->hasControl = hasControl;
  return item;
}

} // namespace Effect
