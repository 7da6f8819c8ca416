/*
 * Saves a scene's display order and writes it back. The id sent with the notice is that of the
 * section's scene, not necessarily the one restored, or 0 without a scene.
 */
#include "Edit/Record/SceneUndoOrder.h"

#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void SceneUndoOrder::capture(const Scene& scene) { displayOrder = scene.displayOrder; }

void SceneUndoOrder::restore(const std::shared_ptr<Scene>& scene, UpdateSection& section) const
{
  scene->displayOrder = displayOrder;
  section.notifyScene = true;
  section.sceneId = section.scene ? section.scene->id : 0;
}

} // namespace Edit
