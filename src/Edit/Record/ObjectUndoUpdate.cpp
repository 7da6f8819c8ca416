/*
 * Saves and restores an object's layer, frames and section boundaries. Boundaries go back only if
 * commit kept them: it edits the two states as well as comparing them.
 */
#include "Edit/Record/ObjectUndoUpdate.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoUpdate::capture(const Object& object)
{
  layer = object.layerIndex;
  startFrame = object.startFrame;
  endFrame = object.endFrame;
  hasSections = !object.sections.empty();
  if (hasSections)
    sections = object.sections;
  else
    sections.clear();
}

void ObjectUndoUpdate::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  object->startFrame = startFrame;
  object->endFrame = endFrame;
  if (section.scene) {
    section.scene->markObjectChanged(*object);
    // A captured layer of -1 is not applied, so this restore does not take an object out of the
    // scene.
    if (layer != object->layerIndex && layer >= 0)
      section.scene->setObjectLayer(object, layer);
  }
  if (hasSections)
    object->sections = sections;
  section.updateLayers = true;
  section.resetSettingSection = true;
  section.refreshTimeSetting = true;
}

bool ObjectUndoUpdate::commit(ObjectUndoUpdate& before, ObjectUndoUpdate& after)
{
  bool sectionsChanged = false;
  // Boundaries count only when both sides have the same number of them. With 2 before and 3 after,
  // both lists are dropped, the result rests on layer and frames alone, and restore leaves the
  // object's sections untouched.
  if (before.hasSections && after.hasSections && before.sections.size() == after.sections.size())
    sectionsChanged = before.sections != after.sections;
  else {
    before.hasSections = after.hasSections = false;
    before.sections.clear();
    after.sections.clear();
  }
  return before.startFrame != after.startFrame || before.endFrame != after.endFrame || before.layer != after.layer ||
         sectionsChanged;
}

} // namespace Edit
