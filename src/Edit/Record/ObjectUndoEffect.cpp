/*
 * Saves and restores an object's effect chain and control flag. The vector is copied but the
 * effects are shared, so a restore brings back which effects there are and their order, not values
 * changed inside them.
 */
#include "Edit/Record/ObjectUndoEffect.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoEffect::capture(const Object& object)
{
  chain = object.chain;
  controlFlag = object.controlFlag;
}

void ObjectUndoEffect::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  object->chain = chain;
  if (object->controlFlag != controlFlag) {
    // The layer's ranges of control objects gain or lose this one.
    object->controlFlag = controlFlag;
    // Without a scene, or with the object on no layer, there is no range list to mark.
    if (section.scene)
      if (LayerEntry* entry = section.scene->findLayerEntry(object->layerIndex))
        entry->rangeListStale = true;
    section.updateLayers = true;
  }
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
}

} // namespace Edit
