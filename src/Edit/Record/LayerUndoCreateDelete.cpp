/*
 * Records whether a layer is in its scene, and on restore inserts or deletes it to match.
 * Membership is decided by comparing settings pointers, because another layer may hold the same
 * number by then.
 */
#include "Edit/Record/LayerUndoCreateDelete.h"

#include "Edit/Layer.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void LayerUndoCreateDelete::capture(const Layer& layer)
{
  // In the scene only while the entry at its number still holds these very settings.
  number = layers && layers->getLayerEntry(layer.layer).settings().get() == &layer ? layer.layer : -1;
}

void LayerUndoCreateDelete::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
  if (section.scene) {
    const bool inScene = section.scene->getLayerEntry(layer->layer).settings().get() == layer.get();
    if (number == -1) {
      // Deleted at the number the layer has now; the recorded -1 is only a marker.
      if (inScene)
        section.scene->deleteLayer(layer->layer);
    } else if (!inScene) {
      layer->layer = number;
      section.scene->insertLayer(number, layer);
    }
  }
  section.updateLayers = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.refreshTimeSetting = true;
}

} // namespace Edit
