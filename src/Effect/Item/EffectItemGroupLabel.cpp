/*
 * Puts a caption among the items of a list. Since it has no value, copying changes nothing, two
 * labels compare equal, the text form is empty and text being read is ignored.
 */
#include "Effect/Item/EffectItemGroupLabel.h"

namespace Effect {

EffectItemGroupLabel::EffectItemGroupLabel(ItemList* list, std::wstring name)
    : EffectItem(list, EffectItemKind::GroupLabel, std::move(name))
{}

void EffectItemGroupLabel::copyValue(const EffectItem& other) { sameItem<EffectItemGroupLabel>(other); }

bool EffectItemGroupLabel::equals(const EffectItem& other) const
{
  sameItem<EffectItemGroupLabel>(other);
  return true;
}

std::unique_ptr<EffectItem> EffectItemGroupLabel::clone() const
{
  auto item = std::make_unique<EffectItemGroupLabel>(nullptr, name);
  item->copyBase(*this);
  return item;
}

std::string EffectItemGroupLabel::toString() const { return {}; }

void EffectItemGroupLabel::fromString(const std::string&) {}

} // namespace Effect
