// What "部分フィルタ" draws: its job filters a copy of the frame drawn so far and lays it back
// through the mask.
#include <array>
#include <cmath>
#include <cstdint>

#include "Effect/Control/PartEffect.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/MaskPlacement.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

// 6: filtered x coverage + frame x (1 - coverage); 5: the coverage inverted.
constexpr std::size_t kByCoverage = 6, kByInverseCoverage = 5;
constexpr std::size_t kLinearTransparentBorder = 0;

// Where the filtered copy goes back: the frame's pixel p shows the copy's texel at p + the offset.
std::array<std::int32_t, 2> placedOffset(double width, double height, const Render::ObjectContext& context)
{
  const Media::RenderBuffer& frame = *context.view.target;
  // A filter may enlarge the copy. If a 1920 pixel wide frame comes back 1940 wide, the first term
  // is 10, so the frame's pixel 0 shows texel 10 and the picture stays centred; the view's centre
  // minus its position shifts it further.
  return {std::int32_t(std::round((width - double(frame.width())) * 0.5 + context.view.centerX - context.view.x)),
          std::int32_t(std::round((height - double(frame.height())) * 0.5 + context.view.centerY - context.view.y))};
}

bool ledBy(const Render::ObjectContext& context)
{
  // True when the chain already in the context was built for this object, so controlVideo can use
  // it instead of building it again.
  return context.chain && !context.chain->empty() && context.chain->front() == context.object;
}

} // namespace

void PartEffect::preInputVideo(Render::ObjectContext& context)
{
  maskKind.prefetchMaskImage(context);
  context.buildFilterChain(1);
  context.prepareVideo();
}

void PartEffect::getOutputView(OutputView& view, Render::ObjectContext& context)
{
  view = context.view;
  view.x = view.y = view.z = 0;
  view.centerX = view.centerY = view.centerZ = 0;
}

void PartEffect::addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height)
{
  if (!wholeFrame())
    MoveXYAnchorEffect::addAnchors(context, self, width, height);
}

void PartEffect::controlVideo(Render::ObjectContext& context)
{
  Media::RenderBuffer* frame = context.view.target;
  if (!frame || frame->width() == 0 || frame->height() == 0)
    return;
  // The filters work in plain screen space.
  context.view.camera.reset();
  context.view.cameraMatrices.reset();
  context.view.group.reset();
  context.view.groupMatrices.reset();
  if (!ledBy(context))
    context.buildFilterChain(1);
  // The filters work on a copy because the frame must still hold the unfiltered picture when the
  // result is blended back into it.
  VideoImage image(frame->createResourceBuffer(true).release());
  // Only the frame's part of the last filter's result goes back.
  context.finalFilter = context.lastVideoFilter();
  // Gives left, top, right and bottom in the filtered picture's own pixels. A 1940 x 1100 result
  // over a 1920 x 1080 frame, with no shift from the view, yields {10, 10, 1930, 1090}.
  context.finalPlacement = [](const Render::ObjectContext& c, std::uint32_t width, std::uint32_t height) {
    const std::array<std::int32_t, 2> at = placedOffset(width, height, c);
    return std::array<std::int32_t, 4>{at[0], at[1], at[0] + std::int32_t(c.view.target->width()),
                                       at[1] + std::int32_t(c.view.target->height())};
  };
  try {
    image = context.applyVideoFilters(std::move(image), nullptr, nullptr);
  } catch (...) {
    // The context outlives this call, so both settings are cleared on the failing path as well as
    // the normal one; otherwise they would still be set for its next user.
    context.finalFilter = nullptr;
    context.finalPlacement = nullptr;
    throw;
  }
  context.finalFilter = nullptr;
  context.finalPlacement = nullptr;
  if (!image)
    return;

  Constants c{};
  // Uses the size the filters returned, by the same formula as finalPlacement, so that the part
  // kept and the part drawn agree.
  const std::array<std::int32_t, 2> at = placedOffset(image->width(), image->height(), context);
  c.offset[0] = at[0];
  c.offset[1] = at[1];
  CommonResource& res = commonResource();
  Shader::PixelShaderList& list = shared().shaders();
  // The whole filtered frame in place of the frame.
  const auto replace = [&] {
    // Runs before the mask fields of c are filled: this pass gets the offset and zeros for the
    // rest.
    res.constants.update(&c);
    list.copyOffset.drawSourceConstantToRenderBuffer(*frame, *image, &res.constants, nullptr);
  };
  // Without a mask shape the coverage counts as full everywhere, so inverting it leaves the frame
  // as it is.
  if (wholeFrame()) {
    if (!invert.value)
      replace();
    return;
  }
  const int s = roundedValue(size, context);
  const double q = clampedValue(aspect, context) * 0.01;
  // A size below 1 or an aspect of -100 or 100 counts as an empty mask: inverted, the whole
  // filtered frame goes back, otherwise nothing does. Such values never reach placeMask.
  if (s < 1 || q <= -1 || q >= 1) {
    if (invert.value)
      replace();
    return;
  }
  const double theta = clampedValue(rotation, context) * 3.141592653589793 / 180;
  // The lambda lends placeMask the shared blur routine, which softens the mask by the same amount
  // in both directions.
  const MaskPlacement placed = placeMask(
      maskKind, [this](VideoImage m, int k) { return bokashi().blur(std::move(m), k, 0, 0); }, context, frame->width(),
      frame->height(), s, q, roundedValue(blur, context), false, clampedValue(x, context), clampedValue(y, context),
      theta);
  // No mask picture means no change to the frame, even when the mask is inverted.
  if (!placed.mask)
    return;
  c.offsetMask[0] = placed.offset[0];
  c.offsetMask[1] = placed.offset[1];
  c.inverseMaskSize[0] = placed.inverseMaskSize[0];
  c.inverseMaskSize[1] = placed.inverseMaskSize[1];
  c.angleS = placed.angleS;
  c.angleC = placed.angleC;
  res.constants.update(&c);
  res.constants.bind(0);
  shared().samplers().get(kLinearTransparentBorder)->bind();
  res.part.drawTwoSourcesToRenderBuffer(*frame, *image, *placed.mask,
                                        shared().blends().get(invert.value ? kByInverseCoverage : kByCoverage));
}

} // namespace Effect
