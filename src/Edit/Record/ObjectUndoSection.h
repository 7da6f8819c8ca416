#pragma once
// Undo state of an object's section boundaries.
#include <memory>
#include <vector>

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoSection {
  std::vector<int> sections;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoSection& before, ObjectUndoSection& after) { return before.sections != after.sections; }
};

} // namespace Edit
