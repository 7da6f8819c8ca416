/*
 * Merges a fresh text step into the step before it while typing continues. A caller brackets each
 * change with beforeChange and afterChange; the second compares the head of the history with what
 * the first noted. The stored item pointers are compared by identity and not dereferenced here.
 */
#include "Component/Setting/TextUndoBurst.h"

#include <mutex>

#include "Edit/EditService.h"
#include "Effect/EffectUndoUpdate.h"
#include "Effect/Item/EffectItemText.h"
#include "Sync/ReadWriteLock.h"
#include "Undo/UndoItem.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"

namespace Component {
namespace {

using Record = Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;

Undo::UndoHistory* history()
{
  Undo::UndoService* undo = Undo::UndoService::Get();
  return undo ? undo->getCurrentHistory() : nullptr;
}

// Null unless position is 0 and the newest step holds exactly one record, so grouped steps do not
// join a burst.
const Undo::UndoItem* newestItem(const Undo::UndoHistory& h)
{
  if (h.position != 0 || h.steps.empty() || h.steps.front().size() != 1)
    return nullptr;
  return h.steps.front().front().get();
}

} // namespace

void TextUndoBurst::beforeChange(const Effect::EffectItemText& item)
{
  Undo::UndoHistory* h = history();
  newestBefore_ = h ? newestItem(*h) : nullptr;
  changeStart_ = item.text;
}

void TextUndoBurst::afterChange(const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemText& item)
{
  Undo::UndoHistory* h = history();
  const auto now = std::chrono::steady_clock::now();
  if (!h) {
    end();
    return;
  }
  const Undo::UndoItem* newest = newestItem(*h);
  if (!newest || newest == newestBefore_)
    return; // nothing was recorded (the text did not change)
  // Two steps are needed, since the new one and the burst's earlier one become one. The pause runs
  // from the last recorded change: keys at 0, 900 and 1800 ms all fold.
  const bool folds = burstItem_ && burstItem_ == newestBefore_ && now - last_ < kPause && h->steps.size() >= 2 &&
                     Undo::UndoService::isTextOnlyStep(h->steps.front(), &item);
  last_ = now;
  if (!folds) {
    const bool textOnly = Undo::UndoService::isTextOnlyStep(h->steps.front(), &item);
    burstItem_ = textOnly ? newest : nullptr;
    burstStart_ = changeStart_;
    return;
  }
  // one record from the text before the burst to the text now, in place of the two steps
  std::unique_ptr<Record> merged;
  {
    Edit::EditService* edit = Edit::EditService::Get();
    std::unique_lock<Sync::ReadWriteLock> lock;
    if (edit)
      lock = std::unique_lock<Sync::ReadWriteLock>(edit->getProjectLock());
    const std::wstring current = item.text;
    // The record is built while the item briefly holds the old text; the project lock covers the
    // swap.
    item.text = burstStart_;
    merged = std::make_unique<Record>(effect);
    item.text = current;
  }
  // Removing the new step brings the burst's earlier step to the front, where it is dropped or
  // refilled.
  h->steps.pop_front();
  if (!merged->commit()) {
    // typed and taken back: the burst changed nothing
    h->steps.pop_front();
    end();
    return;
  }
  h->steps.front().clear();
  // Taken before the move, which leaves merged null.
  burstItem_ = merged.get();
  h->steps.front().push_back(std::move(merged));
}

} // namespace Component
