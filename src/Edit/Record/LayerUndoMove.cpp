#include "Edit/Record/LayerUndoMove.h"

#include "Edit/Layer.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

// Records a layer's number; restore moves the layer from whatever number it holds by then back to
// the recorded one, then raises the section's update and notice flags.
void LayerUndoMove::capture(const Layer& layer) { number = layer.layer; }

void LayerUndoMove::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
  if (section.scene)
    section.scene->moveLayer(layer->layer, number);
  section.updateLayers = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.refreshTimeSetting = true;
}

} // namespace Edit
