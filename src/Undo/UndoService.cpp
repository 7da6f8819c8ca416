/*
 * Collects the changes of one edit as items with a before- and an after-state and replays them as
 * a step. The caller runs beginStep, pushes an item for each target before changing it, then calls
 * commitStep, which stores the changed items, or rollbackStep, which puts the before-states back.
 * Stored steps go to the front of currentHistory_, and its position divides undone steps from
 * those still in effect. undo and redo move that position by one and hand the step to replay.
 */
#include "Undo/UndoService.h"

#include <algorithm>

#include "Edit/EditService.h"
#include "Edit/Layer.h"
#include "Edit/Object.h"
#include "Edit/Record/LayerUndoUpdate.h"
#include "Edit/Record/ObjectUndoCreateDelete.h"
#include "Edit/Record/ObjectUndoEffect.h"
#include "Edit/Record/ObjectUndoFlag.h"
#include "Edit/Record/ObjectUndoGroup.h"
#include "Edit/Record/ObjectUndoLayerRange.h"
#include "Edit/Record/ObjectUndoSection.h"
#include "Edit/Record/ObjectUndoUpdate.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectUndoUpdate.h"
#include "System/Log.h"
#include "Undo/UndoItem.h"
#include "Undo/UndoItemTemplate.h"

namespace Undo {

// Defined here because destroying the steps needs the complete UndoItem, which the header only
// declares.
UndoHistory::UndoHistory() = default;
UndoHistory::~UndoHistory() = default;

UndoService::UndoService() = default;

System::ServiceHolder<UndoService>& UndoService::holder()
{
  static System::ServiceHolder<UndoService> h;
  return h;
}

UndoService& UndoService::acquire() { return holder().acquire(); }
void UndoService::release() { holder().release(); }
UndoService* UndoService::Get() { return holder().get(); }
UndoService::~UndoService() = default;

// Takes ownership. The order of pushes is kept: redo runs the items in it, undo in reverse.
void UndoService::pushItem(std::unique_ptr<UndoItem> item) { pendingItems_.push_back(std::move(item)); }

// The item captures the before-state in its constructor, so this must be called before the object
// changes. The same holds for the other push methods that pass only the target.
void UndoService::pushObjectUpdate(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoUpdate>>(object));
}

// The before-state is given, not captured, as the object is not in the scene yet; commitStep
// captures the after-state.
void UndoService::pushObjectCreate(const std::shared_ptr<Edit::Object>& object)
{
  using Item = UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>;
  pushItem(std::make_unique<Item>(object, Edit::ObjectUndoCreateDelete{-1}, Item::GivenBefore{}));
}

// Call while the object is still in the scene. The item shares ownership, so the deleted object
// lives on as long as its step can be undone.
void UndoService::pushObjectDelete(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object));
}

// Adds one item for the object and one for each effect: a chain of three gives four items. On undo
// the effects are restored before the sections.
void UndoService::pushObjectSection(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoSection>>(object));
  // A new section count changes the points of every number item.
  for (const auto& effect : object->chain)
    pushEffectUpdate(effect);
}

void UndoService::pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoLayerRange>>(object));
}

// The only kind of record that isTextOnlyStep accepts.
void UndoService::pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect)
{
  pushItem(std::make_unique<UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>>(effect));
}

void UndoService::pushObjectGroup(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoGroup>>(object));
}

void UndoService::pushObjectEffect(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoEffect>>(object));
}

void UndoService::pushObjectFlag(const std::shared_ptr<Edit::Object>& object)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoFlag>>(object));
}

void UndoService::pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer)
{
  pushItem(std::make_unique<UndoItemTemplate<Edit::Layer, Edit::LayerUndoUpdate>>(layer));
}

void UndoService::beginStep()
{
  stepOpen_ = true;
  // Items left from a step that was never committed are dropped without being undone.
  pendingItems_.clear();
}

void UndoService::commitStep()
{
  stepOpen_ = false;
  UndoStep step;
  // Moved to a local list, which also destroys the items that turn out unchanged when the method
  // returns.
  auto pending = std::move(pendingItems_);
  pendingItems_.clear();
  // commit captures the after-state, so the edit must be finished by now.
  for (auto& item : pending)
    if (item->commit())
      step.push_back(std::move(item));
  // Nothing changed: the steps that can be redone survive and modified_ stays as it was.
  if (step.empty())
    return;
  if (currentHistory_) {
    auto& history = *currentHistory_;
    // A new edit ends the chance to redo. With five steps and position 2, steps 0 and 1 are
    // erased, three remain, and the new one becomes index 0 of four.
    const size_t undone = std::min(history.position, history.steps.size());
    history.steps.erase(history.steps.begin(), history.steps.begin() + static_cast<std::ptrdiff_t>(undone));
    history.position = 0;
    history.steps.push_front(std::move(step));
    // The oldest steps go from the back. With a limit of zero or below, even the new step is
    // removed and nothing can be undone.
    const size_t limit = static_cast<size_t>(std::max(undoMax_, 0));
    while (history.steps.size() > limit)
      history.steps.pop_back();
  }
  // Set also when there is no current history to store the step in.
  modified_ = true;
}

// Newest item first, so changes are unwound in the opposite order. Only before-states are needed,
// and nothing enters the history.
void UndoService::rollbackStep(Edit::UpdateSection& section)
{
  auto pending = std::move(pendingItems_);
  pendingItems_.clear();
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    (*it)->undo(section);
}

// False once position reaches the number of steps, that is, when all are undone.
bool UndoService::canUndo() const
{
  return currentHistory_ && currentHistory_->position < currentHistory_->steps.size();
}

bool UndoService::canRedo() const { return currentHistory_ && currentHistory_->position > 0; }

// Dereferences editService_, so callers check it first.
void UndoService::replay(UndoStep& step, bool backwards, bool textOnly)
{
  Edit::UpdateSection section(*editService_);
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  if (backwards) {
    // Items A, B, C are undone as C, B, A, so each finds the target as it was right after its own
    // change.
    for (auto it = step.rbegin(); it != step.rend(); ++it)
      (*it)->undo(section);
  } else {
    for (auto& item : step)
      item->redo(section);
  }
  // Cleared after the items ran, because restoring a state may set these flags again.
  if (textOnly) {
    // Only the text panel and the object listeners refresh.
    section.rebuildSetting = false;
    section.refreshTimeSetting = false;
    section.refreshColorSetting = false;
  }
}

bool UndoService::isTextOnlyStep(const UndoStep& step, const Effect::EffectItem* item)
{
  using Record = UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;
  if (step.size() != 1)
    return false;
  // Null for a record of another kind, such as a flag or layer change.
  const auto* record = dynamic_cast<const Record*>(step.front().get());
  if (!record)
    return false;
  const Effect::EffectBase& effect = *record->target();
  return record->before().hasOnlyEffectItem(effect, item) && record->after().hasOnlyEffectItem(effect, item);
}

// Returns false with position and targets untouched when the next step is not purely this item's
// text, so the caller can choose another way.
bool UndoService::undoText(const Effect::EffectItem* item)
{
  if (!canUndo() || !editService_)
    return false;
  auto& history = *currentHistory_;
  UndoStep& step = history.steps[history.position];
  if (!isTextOnlyStep(step, item))
    return false;
  // Moved before the replay, so code that runs during it already sees the new canUndo and canRedo.
  history.position += 1;
  System::Log::info("Undo::UndoService::undoText", "UndoText: %d", static_cast<int>(step.size()));
  replay(step, true, true);
  return true;
}

bool UndoService::redoText(const Effect::EffectItem* item)
{
  if (!canRedo() || !editService_)
    return false;
  auto& history = *currentHistory_;
  // canRedo guarantees a position of at least 1, so the subtraction cannot wrap.
  if (history.position - 1 >= history.steps.size())
    return false;
  // Looked at without moving position, since the step may still be refused.
  UndoStep& step = history.steps[history.position - 1];
  if (!isTextOnlyStep(step, item))
    return false;
  history.position -= 1;
  System::Log::info("Undo::UndoService::redoText", "Redo: %d", static_cast<int>(step.size()));
  replay(step, false, true);
  return true;
}

// From position 0 this replays steps[0], the newest, and leaves position at 1; the next call takes
// steps[1].
void UndoService::undo()
{
  if (!canUndo() || !editService_)
    return;
  auto& history = *currentHistory_;
  UndoStep& step = history.steps[history.position];
  history.position += 1;
  System::Log::info("Undo::UndoService::undo", "Undo: %d", static_cast<int>(step.size()));
  replay(step, true, false);
}

void UndoService::redo()
{
  if (!canRedo() || !editService_)
    return;
  auto& history = *currentHistory_;
  // The step undone last sits just below position, so position is lowered before indexing: from 2
  // it becomes 1 and steps[1] is redone.
  history.position -= 1;
  if (history.position >= history.steps.size())
    return;
  UndoStep& step = history.steps[history.position];
  System::Log::info("Undo::UndoService::redo", "Redo: %d", static_cast<int>(step.size()));
  replay(step, false, false);
}

} // namespace Undo
