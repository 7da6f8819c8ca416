/*
 * Puts an object back on its captured layer, or takes it out of the scene when that layer is -1.
 */
#include "Edit/Record/ObjectUndoCreateDelete.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoCreateDelete::capture(const Object& object) { layer = object.layerIndex; }

void ObjectUndoCreateDelete::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  section.updateLayers = true;
  if (!section.scene || object->layerIndex == layer)
    return;
  if (layer == -1) {
    // The old entry is found through layerIndex, so it must be flagged before the index is
    // overwritten with -1.
    if (LayerEntry* entry = section.scene->findLayerEntry(object->layerIndex)) {
      entry->objectsMovedOut = true;
      if (object->isControlObject())
        entry->rangeListStale = true;
    }
    object->layerIndex = -1;
  } else {
    section.scene->setObjectLayer(object, layer);
  }
}

} // namespace Edit
