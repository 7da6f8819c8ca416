/*
 * Keeps each object's selected flag in step with the selection's list, so adding one twice leaves
 * no duplicate. Highest layer and control-object state accumulate until the selection is cleared.
 */
#include "Edit/Selection.h"

#include <algorithm>

#include "Edit/Group.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"

namespace Edit {

void Selection::addObject(const std::shared_ptr<Object>& object, const LayerObjectManager& layers)
{
  if (object->selected) {
    clickedSelectedObject = object.get();
    return;
  }
  if (layers.getLayerEntry(object->layerIndex).settings()->lock)
    return;
  controlObjectSelected = controlObjectSelected || object->isControlObject();
  highestLayer = std::max(highestLayer, object->layerIndex);
  clickedSelectedObject = nullptr;
  object->selected = true;
  objects.push_back(object);
}

bool Selection::addObjectGroup(const std::shared_ptr<Object>& object, const LayerObjectManager& layers)
{
  if (object->selected)
    return false;
  if (!object->group) {
    addObject(object, layers);
    return true;
  }
  // Each member passes the lock check by itself, so a group can end up partly selected, and true
  // is returned even when nothing was added.
  for (auto& member : layers.getGroupObjectList(*object->group))
    addObject(member, layers);
  return true;
}

void Selection::clear()
{
  for (auto& o : objects)
    o->selected = false;
  objects.clear();
  clickedSelectedObject = nullptr;
  controlObjectSelected = false;
  highestLayer = 0;
}

} // namespace Edit
