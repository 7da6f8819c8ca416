/*
 * Ties a button in an item list to a callback, with nothing to save, load or compare: copyValue
 * takes over nothing, equals yields true and the text form is empty.
 */
#include "Effect/Item/EffectItemButton.h"

namespace Effect {

EffectItemButton::EffectItemButton(ItemList* list, std::wstring name, std::function<void()> callback, float left,
                                   float right)
    : EffectItem(list, EffectItemKind::Button, std::move(name)), callback(std::move(callback)), left(left), right(right)
{}

void EffectItemButton::copyValue(const EffectItem& other) { sameItem<EffectItemButton>(other); }

bool EffectItemButton::equals(const EffectItem& other) const
{
  sameItem<EffectItemButton>(other);
  return true;
}

std::unique_ptr<EffectItem> EffectItemButton::clone() const
{
  // The clone is given no list and belongs to the caller. Its callback is a copy, so pointers
  // captured in it still lead to the same objects.
  auto item = std::make_unique<EffectItemButton>(nullptr, name, callback, left, right);
  item->copyBase(*this);
  return item;
}

std::string EffectItemButton::toString() const { return {}; }

void EffectItemButton::fromString(const std::string&) {}

} // namespace Effect
