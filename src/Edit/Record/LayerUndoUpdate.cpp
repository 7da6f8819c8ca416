/*
 * Copies a layer's settings out on capture and back on restore, and compares two such copies in
 * commit. The layer's number is not among them, so restore leaves updateLayers alone.
 */
#include "Edit/Record/LayerUndoUpdate.h"

#include "Edit/Layer.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void LayerUndoUpdate::capture(const Layer& layer)
{
  x = layer.x;
  y = layer.y;
  volume = layer.volume;
  balance = layer.balance;
  hide = layer.hide;
  lock = layer.lock;
  name = layer.name;
}

void LayerUndoUpdate::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
  layer->x = x;
  layer->y = y;
  layer->volume = volume;
  layer->balance = balance;
  layer->hide = hide;
  layer->lock = lock;
  layer->name = name;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.refreshTimeSetting = true;
}

// Values are compared exactly, with no tolerance. A setting missing from this test would make an
// edit of it alone count as no change.
bool LayerUndoUpdate::commit(LayerUndoUpdate& before, LayerUndoUpdate& after)
{
  // A NaN on either side compares unequal and so counts as a change.
  return before.x != after.x || before.y != after.y || !(before.volume == after.volume) ||
         !(before.balance == after.balance) || before.hide != after.hide || before.lock != after.lock ||
         before.name != after.name;
}

} // namespace Edit
