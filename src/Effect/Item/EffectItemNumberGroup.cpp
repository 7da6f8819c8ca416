/*
 * Ties number items together by pointer: construction writes the group into each member's back
 * pointer, and the members stay owned elsewhere. What is copied, compared and saved is just the
 * linked flag, so undo or loading never changes which items belong together.
 */
#include "Effect/Item/EffectItemNumberGroup.h"

#include <algorithm>

#include "Effect/Item/EffectItemNumber.h"
#include "Render/ObjectContext.h"

namespace Effect {

EffectItemNumberGroup::EffectItemNumberGroup(ItemList* list, std::wstring name, std::vector<EffectItemNumber*> members,
                                             bool linked)
    : EffectItem(list, EffectItemKind::NumberGroup, std::move(name)), members(std::move(members)),
      linked(linked ? 1 : 0)
{
  // The parameter of the same name has been moved from, so the loop has to go through this-> to
  // reach the filled field.
  for (EffectItemNumber* member : this->members)
    member->group = this;
}

void EffectItemNumberGroup::copyValue(const EffectItem& other)
{
  linked = sameItem<EffectItemNumberGroup>(other).linked;
}

bool EffectItemNumberGroup::equals(const EffectItem& other) const
{
  return linked == sameItem<EffectItemNumberGroup>(other).linked;
}

std::unique_ptr<EffectItem> EffectItemNumberGroup::clone() const
{
  // The clone lists the same members but does not take them over.
  auto item = std::make_unique<EffectItemNumberGroup>(nullptr, name, std::vector<EffectItemNumber*>{}, linked);
  item->copyBase(*this);
  // Set after construction, since passing the members to the constructor would redirect their
  // group pointer to the clone.
  item->members = members;
  return item;
}

std::string EffectItemNumberGroup::toString() const { return linked ? "1" : "0"; }

// Any nonzero number counts as linked; text that is no number makes stoi throw to the caller.
void EffectItemNumberGroup::fromString(const std::string& text) { linked = std::stoi(text) != 0 ? 1 : 0; }

std::wstring EffectItemNumberGroup::getCaption() const
{
  std::wstring caption = L"[";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i)
      caption += L',';
    caption += members[i]->getShownName();
  }
  caption += L']';
  return caption;
}

bool EffectItemNumberGroup::hasPointAtContext(const Render::ObjectContext& context) const
{
  const EffectItemNumber* largest = nullptr;
  // The first member with the most points answers for the group; without members the result is
  // false.
  for (const EffectItemNumber* member : members)
    if (!largest || member->pointCount() > largest->pointCount())
      largest = member;
  return largest ? largest->hasPointAtContext(context) : false;
}

} // namespace Effect
