/*
 * Keeps a snapshot of an effect's item values and of its disabled and locked flags, for undo.
 * capture clones the items, commit compares a before and an after snapshot and empties the entries
 * that did not change, and restore writes what is left back into an effect. Entries are matched to
 * the effect's items by index, so emptied ones stay as null and the sizes must agree.
 */
#include "Effect/EffectUndoUpdate.h"

#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItem.h"
#include "Effect/Item/EffectItemText.h"
#include "System/Exception.h"

namespace Effect {

EffectUndoUpdate::EffectUndoUpdate(const EffectUndoUpdate& other) : disabled(other.disabled), locked(other.locked)
{
  items.reserve(other.items.size());
  // Null entries are copied as null, since dropping them would shift the later indices.
  for (const auto& item : other.items)
    items.push_back(item ? item->clone() : nullptr);
}

EffectUndoUpdate& EffectUndoUpdate::operator=(const EffectUndoUpdate& other)
{
  if (this != &other) {
    // The copy is finished before this snapshot is touched, so a clone that throws leaves it
    // unchanged.
    EffectUndoUpdate copy(other);
    *this = std::move(copy);
  }
  return *this;
}

EffectUndoUpdate::~EffectUndoUpdate() = default;

void EffectUndoUpdate::capture(const EffectBase& effect)
{
  items.clear();
  items.reserve(effect.items.size());
  for (const EffectItem* item : effect.items)
    items.push_back(item->clone());
  disabled = effect.disabled;
  locked = effect.locked;
}

// With three items of which only the second differs, entries 0 and 2 become null on both sides and
// the result is true. With no difference in items or flags it is false.
bool EffectUndoUpdate::commit(EffectUndoUpdate& before, EffectUndoUpdate& after)
{
  if (before.items.size() != after.items.size())
    throw System::makeException("Effect::EffectUndoUpdate::commit", "different number of items.");
  bool changed = before.disabled != after.disabled || before.locked != after.locked;
  for (size_t i = 0; i < before.items.size(); ++i) {
    auto& a = before.items[i];
    auto& b = after.items[i];
    if (!a || !b)
      continue;
    if (a->equals(*b)) {
      a.reset();
      b.reset();
      continue;
    }
    if (a->kind == EffectItemKind::Text)
      static_cast<EffectItemText&>(*a).trimToDifference(static_cast<EffectItemText&>(*b));
    changed = true;
  }
  return changed;
}

void EffectUndoUpdate::restore(const std::shared_ptr<EffectBase>& effect, Edit::UpdateSection& section) const
{
  if (effect->items.size() != items.size())
    throw System::makeException("Effect::EffectUndoUpdate::restore", "different number of items.");
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i])
      effect->items[i]->copyValue(*items[i]);
  effect->disabled = disabled;
  effect->locked = locked;
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
}

// False as soon as another item still has an entry, and also when no entry is left.
bool EffectUndoUpdate::hasOnlyEffectItem(const EffectBase& effect, const EffectItem* item) const
{
  if (effect.items.size() != items.size())
    throw System::makeException("Effect::EffectUndoUpdate::hasOnlyEffectItem", "different number of items.");
  bool any = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i])
      continue;
    if (effect.items[i] != item)
      return false;
    any = true;
  }
  return any;
}

} // namespace Effect
