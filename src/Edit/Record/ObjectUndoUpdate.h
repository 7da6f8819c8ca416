#pragma once
// Undo state of an object's place: layer, frames and (when it has any) section boundaries.
#include <memory>
#include <vector>

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoUpdate {
  int layer = -1;
  int startFrame = 0;
  int endFrame = 0;
  bool hasSections = false;
  std::vector<int> sections;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoUpdate& before, ObjectUndoUpdate& after);
};

} // namespace Edit
