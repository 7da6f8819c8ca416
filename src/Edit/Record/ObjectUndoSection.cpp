/*
 * Saves an object's whole list of section boundaries and puts it back; an empty captured list
 * clears those the object has.
 */
#include "Edit/Record/ObjectUndoSection.h"

#include "Edit/Object.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoSection::capture(const Object& object) { sections = object.sections; }

void ObjectUndoSection::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  object->sections = sections;
  section.resetSettingSection = true;
  section.refreshTimeSetting = true;
}

} // namespace Edit
