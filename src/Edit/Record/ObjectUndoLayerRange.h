#pragma once
// Undo state of the number of layers an object's control effect governs.
#include <memory>

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoLayerRange {
  int value = 0;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoLayerRange& before, ObjectUndoLayerRange& after) { return before.value != after.value; }
};

} // namespace Edit
