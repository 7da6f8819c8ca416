/*
 * Copies an object's frame range and points at its own section list, so the result must not
 * outlive the object; null gives an empty default.
 */
#include "Effect/Movement/ObjectFrames.h"

#include "Edit/Object.h"
#include "Render/ObjectContext.h"

namespace Effect {

ObjectFrames ObjectFrames::of(const Edit::Object* object)
{
  if (!object)
    return {};
  return {object->startFrame, object->endFrame, &object->sections};
}

ObjectFrames ObjectFrames::of(const Render::ObjectContext& context) { return of(context.object.get()); }

} // namespace Effect
