// What the drawing outputs do at render time.
#include <algorithm>
#include <cmath>

#include "Effect/Output/OutputEffects.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/LayerMatrix.h"
#include "Render/ObjectContext.h"

namespace Effect {

namespace {

using Render::ObjectContext;

// Turns the placement settings of two drawing outputs into an OutputView and hands the image to
// one of two draw paths. Each getOutputView starts from the context's view and adds its own
// values, so offsets and angles add up while scale and opacity multiply. BasicOutput picks the
// direct path by a context flag, SimpleOutput by testing whether the placement is a pure
// whole-pixel shift. Each outputSeenPart repeats its outputVideo's choice, so the reported
// rectangle matches the path that will draw.
float value(const EffectItemNumber& item, const ObjectContext& context) { return float(item.getValue(context)); }

void applyScaleAlphaBlend(OutputView& view, const ObjectContext& context, const EffectItemNumber& scale,
                          const EffectItemNumber& alpha, const EffectItemSelect& blend)
{
  const float g = value(scale, context) * 0.01f;
  if (g != 1.0f) {
    view.scaleX *= g;
    view.scaleY *= g;
    view.scaleZ *= g;
  }
  // The item is a transparency percentage: 25 multiplies the inherited opacity by 0.75, and 100
  // gives 0, at which draw returns early.
  view.alpha *= 1.0f - value(alpha, context) * 0.01f;
  const int mode = blend.value;
  // Mode 0 keeps the blend already in the view; a negative value clamps to 0 and so replaces it.
  if (mode != 0)
    view.blend = std::clamp(mode, 0, 23);
}

bool isWhole(float v) { return v == std::floor(v); }

} // namespace

void BasicOutput::getOutputView(OutputView& view, ObjectContext& context)
{
  view = context.view;
  if (!context.flags[ObjectContext::OwnPositionOff]) {
    view.x += value(x, context);
    view.y += value(y, context);
    view.z += value(z, context);
  }
  view.rotationX += value(rotationX, context);
  view.rotationY += value(rotationY, context);
  view.rotationZ += value(rotationZ, context);
  view.centerX += value(centerX, context);
  view.centerY += value(centerY, context);
  view.centerZ += value(centerZ, context);
  const float a = value(aspect, context);
  applyScaleAlphaBlend(view, context, scale, alpha, blend);
  // The sign picks the axis to shrink: 50 halves the width, -50 halves the height, and 0 changes
  // neither.
  if (a > 0)
    view.scaleX *= (100.0f - a) * 0.01f;
  else if (a < 0)
    view.scaleY *= (a + 100.0f) * 0.01f;
}

void BasicOutput::outputVideo(ObjectContext& context, VideoImage image)
{
  Media::RenderBuffer& frame = *context.view.target;
  if (context.flags[ObjectContext::FilterAnchorsOff])
    drawDirect(context, frame, image);
  else
    draw(context, frame, image);
}

std::optional<std::array<std::int32_t, 4>> BasicOutput::outputSeenPart(ObjectContext& context, std::uint32_t width,
                                                                       std::uint32_t height)
{
  if (!context.view.target || context.vertexList)
    return std::nullopt;
  if (context.flags[ObjectContext::FilterAnchorsOff])
    return directSeenPart(context.view, *context.view.target, width, height);
  OutputView view;
  context.getOutputView(view);
  return seenPart(view, *context.view.target, width, height);
}

void SimpleOutput::getOutputView(OutputView& view, ObjectContext& context)
{
  view = context.view;
  if (!context.flags[ObjectContext::OwnPositionOff]) {
    // Rounding keeps the object's own offset from adding a fraction of a pixel, which is why
    // placedDirectly need not test x and y.
    view.x += std::round(value(x, context));
    view.y += std::round(value(y, context));
  }
  applyScaleAlphaBlend(view, context, scale, alpha, blend);
}

// The scale must be exactly 100 because drawDirect only shifts pixels and cannot resize or turn
// the image.
bool SimpleOutput::placedDirectly(const ObjectContext& context)
{
  const OutputView& base = context.view;
  const bool untransformed = base.scaleX == 1 && base.scaleY == 1 && base.scaleZ == 1 && base.rotationX == 0 &&
                             base.rotationY == 0 && base.rotationZ == 0 && isWhole(base.x) && isWhole(base.y) &&
                             isWhole(base.z) && isWhole(base.centerX) && isWhole(base.centerY) && isWhole(base.centerZ);
  return scale.getValue(context) == 100 && untransformed;
}

// Writes into the view it is given, because drawDirect takes its position from the context's view
// and uses only alpha and blend from getOutputView.
void SimpleOutput::placeDirectly(OutputView& base, const ObjectContext& context)
{
  if (!context.flags[ObjectContext::OwnPositionOff]) {
    base.x += std::round(value(x, context));
    base.y += std::round(value(y, context));
  }
  if (base.layerMatrix) {
    base.x += float(base.layerMatrix->x);
    base.y += float(base.layerMatrix->y);
  }
}

void SimpleOutput::outputVideo(ObjectContext& context, VideoImage image)
{
  Media::RenderBuffer& frame = *context.view.target;
  OutputView& base = context.view;
  if (placedDirectly(context)) {
    placeDirectly(base, context);
    // A 100-pixel-wide image in a 200-pixel frame, centre 0 and x 10, gives offset -50 - 10 = -60,
    // so frame column 60 shows texel 0.
    drawDirect(context, frame, image);
    return;
  }
  // Never under a camera or inside a group transform.
  base.camera.reset();
  base.cameraMatrices.reset();
  base.group.reset();
  base.groupMatrices.reset();
  draw(context, frame, image);
}

std::optional<std::array<std::int32_t, 4>> SimpleOutput::outputSeenPart(ObjectContext& context, std::uint32_t width,
                                                                        std::uint32_t height)
{
  if (!context.view.target || context.vertexList)
    return std::nullopt;
  if (placedDirectly(context)) {
    // Works on a copy; changing the context's view here would add the offset a second time when
    // outputVideo runs.
    OutputView base = context.view;
    placeDirectly(base, context);
    return directSeenPart(base, *context.view.target, width, height);
  }
  // As outputVideo draws it, the context's view left as it is.
  const OutputView kept = context.view;
  // With a camera still set, seenPart would return no rectangle.
  context.view.camera.reset();
  context.view.cameraMatrices.reset();
  context.view.group.reset();
  context.view.groupMatrices.reset();
  OutputView view;
  context.getOutputView(view);
  // The local view is already built, so the context can be restored before seenPart uses it.
  context.view = kept;
  return seenPart(view, *context.view.target, width, height);
}

} // namespace Effect
