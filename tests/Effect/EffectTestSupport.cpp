/*
 * Holds the span, section boundaries and layer of one test object, and derives from them the
 * render context for a requested time.
 */
#include "EffectTestSupport.h"

#include <cmath>

#include "Edit/Object.h"

namespace EffectTest {

ObjectAt::ObjectAt(int start, int end, std::vector<int> boundaries, int layer)
    : object(std::make_shared<Edit::Object>(layer, start, end)), layer(layer)
{
  object->sections = std::move(boundaries);
}

Render::ObjectContext ObjectAt::at(double time) const
{
  Render::ObjectContext context;
  context.layer = layer;
  // Rounds towards minus infinity: time 2.7 gives frame 2, and -0.5 gives -1 where a plain cast
  // would give 0.
  context.frame = static_cast<int>(std::floor(time));
  context.time = time;
  context.object = object;
  Render::calcSectionInfo(context.section, object->startFrame, object->endFrame, object->sections, context.frame, time);
  return context;
}

} // namespace EffectTest
