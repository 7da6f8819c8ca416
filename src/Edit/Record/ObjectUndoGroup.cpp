/*
 * Returns an object to its captured group after leaving the present one; a null group leaves it
 * ungrouped.
 */
#include "Edit/Record/ObjectUndoGroup.h"

#include "Edit/Group.h"
#include "Edit/Object.h"

namespace Edit {

void ObjectUndoGroup::capture(const Object& object) { group = object.group; }

void ObjectUndoGroup::restore(const std::shared_ptr<Object>& object, UpdateSection&) const
{
  object->leaveGroup();
  if (group)
    object->joinGroup(group);
}

} // namespace Edit
