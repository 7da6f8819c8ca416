#pragma once
// Undo state of an effect: a clone of every item and the disabled and locked flags. Committing
// drops the clones of items that did not change and keeps only the changed middle of texts.
#include <cstdint>
#include <memory>
#include <vector>

namespace Edit {
class UpdateSection;
}

namespace Effect {

class EffectBase;
class EffectItem;

struct EffectUndoUpdate {
  EffectUndoUpdate() = default;
  EffectUndoUpdate(const EffectUndoUpdate& other);
  EffectUndoUpdate& operator=(const EffectUndoUpdate& other);
  EffectUndoUpdate(EffectUndoUpdate&&) noexcept = default;
  EffectUndoUpdate& operator=(EffectUndoUpdate&&) noexcept = default;
  ~EffectUndoUpdate();

  std::vector<std::unique_ptr<EffectItem>> items; // empty entries: unchanged items
  uint8_t disabled = 0;
  uint8_t locked = 0;

  void capture(const EffectBase& effect);
  void restore(const std::shared_ptr<EffectBase>& effect, Edit::UpdateSection& section) const;
  static bool commit(EffectUndoUpdate& before, EffectUndoUpdate& after);
  // Whether the state kept a value of the given item only (and at least one).
  bool hasOnlyEffectItem(const EffectBase& effect, const EffectItem* item) const;
};

} // namespace Effect
