#pragma once
// Undo state of an object's clipping and camera switches.
#include <memory>

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoFlag {
  bool clipping = false;
  bool camera = true;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoFlag& before, ObjectUndoFlag& after)
  {
    return before.clipping != after.clipping || before.camera != after.camera;
  }
};

} // namespace Edit
