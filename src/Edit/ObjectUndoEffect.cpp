/*
 * Keeps an object's effect chain for undo by copying its pointers, not the effects' values, and on
 * restore requests the matching refreshes.
 */
#include "Edit/ObjectUndoEffect.h"

#include "Edit/Object.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoEffect::capture(const Object& object) { chain = object.chain; }

void ObjectUndoEffect::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  object->chain = chain;
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
}

} // namespace Edit
