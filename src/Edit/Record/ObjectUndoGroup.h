#pragma once
// Undo state of an object's group.
#include <memory>

namespace Edit {

class Group;
class Object;
class UpdateSection;

struct ObjectUndoGroup {
  std::shared_ptr<Group> group;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoGroup& before, ObjectUndoGroup& after) { return before.group != after.group; }
};

} // namespace Edit
