/*
 * Saves an object's layer range value and writes it back into the first LayerRange item of its
 * first effect.
 */
#include "Edit/Record/ObjectUndoLayerRange.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemInteger.h"

namespace Edit {

void ObjectUndoLayerRange::capture(const Object& object) { value = object.getLayerRangeValue(); }

void ObjectUndoLayerRange::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  // Only the head of the chain is searched. With an empty chain or no such item no value is
  // written, yet the flags below are still raised.
  if (!object->chain.empty())
    for (Effect::EffectItem* item : object->chain[0]->items)
      if (item->kind == Effect::EffectItemKind::LayerRange) {
        // The kind test above is what makes this unchecked cast valid.
        static_cast<Effect::EffectItemInteger*>(item)->value = value;
        break;
      }
  if (section.scene)
    if (LayerEntry* entry = section.scene->findLayerEntry(object->layerIndex))
      entry->rangeListStale = true;
  section.updateLayers = true;
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
}

} // namespace Edit
