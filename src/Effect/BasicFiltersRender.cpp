// What the standard object effects do at render time.
#include "Effect/BasicFilters.h"
#include "Render/ObjectContext.h"

namespace Effect {

VideoImage BasicMove::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  context.view.x += float(x.getValue(context));
  context.view.y += float(y.getValue(context));
  context.view.z += float(z.getValue(context));
  return image;
}

} // namespace Effect
