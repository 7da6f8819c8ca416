#pragma once
// Undo state of an object's membership in the scene: its layer, -1 when it is in no scene.
#include <memory>

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoCreateDelete {
  int layer = -1;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoCreateDelete& before, ObjectUndoCreateDelete& after)
  {
    return before.layer != after.layer;
  }
};

} // namespace Edit
