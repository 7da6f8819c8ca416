#pragma once
// Undo state of a scene's place in the scene list.
#include <memory>

namespace Edit {

class Scene;
class UpdateSection;

struct SceneUndoOrder {
  int displayOrder = 0;

  void capture(const Scene& scene);
  void restore(const std::shared_ptr<Scene>& scene, UpdateSection& section) const;
  static bool commit(SceneUndoOrder& before, SceneUndoOrder& after)
  {
    return before.displayOrder != after.displayOrder;
  }
};

} // namespace Edit
