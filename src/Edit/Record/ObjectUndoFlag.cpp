/*
 * Saves an object's clipping and camera switches, writes both back on restore and raises the
 * section flags that rebuild and refresh the settings.
 */
#include "Edit/Record/ObjectUndoFlag.h"

#include "Edit/Object.h"
#include "Edit/UpdateSection.h"

namespace Edit {

void ObjectUndoFlag::capture(const Object& object)
{
  clipping = object.clipping;
  camera = object.camera;
}

void ObjectUndoFlag::restore(const std::shared_ptr<Object>& object, UpdateSection& section) const
{
  object->clipping = clipping;
  object->camera = camera;
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
}

} // namespace Edit
