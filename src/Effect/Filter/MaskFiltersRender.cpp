// What "マスク" draws.
#include <algorithm>
#include <cmath>

#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/MaskFilters.h"
#include "Effect/Filter/MaskPlacement.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

// Indexes into the shared blend and sampler lists, so they have to follow the order of those
// lists.
constexpr std::size_t kMultiplyBySourceAlpha = 8, kMultiplyByInverseAlpha = 9;
constexpr std::size_t kLinearTransparentBorder = 0;

} // namespace

void MaskFilter::preInputVideo(Render::ObjectContext& context) { maskKind.prefetchMaskImage(context); }

VideoImage MaskFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double theta = clampedValue(rotation, context) * 0.017453292519943295;
  const int t = roundedValue(size, context);
  const double q = clampedValue(aspect, context) * 0.01;
  // A size below 1, or an aspect of 100% either way, leaves the mask no area and would make
  // placeMask divide by zero. Nothing is covered then: the image is cleared, or kept whole when
  // the mask is inverted. A fitted mask ignores the aspect, so only the size counts there.
  if (t < 1 || (!fitObject.value && (q <= -1 || q >= 1))) {
    if (!invert.value) {
      const float transparent[4] = {0, 0, 0, 0};
      image->clear(transparent);
    }
    return image;
  }
  // The blur is passed as a callback because the routine belongs to this effect; placeMask calls
  // it only for a radius above 0.
  const MaskPlacement placed = placeMask(
      maskKind, [this](VideoImage m, int k) { return bokashi().blur(std::move(m), k, 0, 0); }, context, *image, t, q,
      roundedValue(blur, context), fitObject.value != 0, clampedValue(x, context), clampedValue(y, context), theta);
  const VideoImage& mask = placed.mask;
  if (!mask)
    return image;
  Constants c{};
  std::copy(std::begin(placed.offset), std::end(placed.offset), c.offset);
  std::copy(std::begin(placed.inverseMaskSize), std::end(placed.inverseMaskSize), c.inverseMaskSize);
  c.angleS = placed.angleS;
  c.angleC = placed.angleC;
  CommonResource& res = commonResource();
  res.constants.update(&c);
  shared().samplers().get(kLinearTransparentBorder)->bind();
  // The draw goes into the image itself through a multiplying blend, so the same handle is
  // returned; inverting only swaps the blend and leaves the shader and constants alone.
  res.mask.drawSourceConstant(*image, *mask, &res.constants,
                              shared().blends().get(invert.value ? kMultiplyByInverseAlpha : kMultiplyBySourceAlpha));
  return image;
}

} // namespace Effect
