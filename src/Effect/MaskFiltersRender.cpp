// What "マスク" draws.
#include <algorithm>
#include <cmath>

#include "Effect/FilterImage.h"
#include "Effect/MaskFilters.h"
#include "Media/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

constexpr std::size_t kMultiplyBySourceAlpha = 8, kMultiplyByInverseAlpha = 9;
constexpr std::size_t kLinearTransparentBorder = 0;

} // namespace

void MaskFilter::preInputVideo(Render::ObjectContext& context) { maskKind.prefetchMaskImage(context); }

// Draws the mask into the image in place and returns that same image. The settings give a size x
// size mask, which is blurred, scaled to its drawn size and passed to the shader; a missing mask
// leaves the image as it came.
VideoImage MaskFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double theta = clampedValue(rotation, context) * 0.017453292519943295;
  const int t = roundedValue(size, context);
  const double q = clampedValue(aspect, context) * 0.01;
  // A mask without area hides everything, or nothing when inverted. Aspect 100 gives q = 1 and a
  // width of 0, which would make 1 / mw infinite; with fitObject the aspect is not used, so only
  // the size is tested.
  if (t < 1 || (!fitObject.value && (q <= -1 || q >= 1))) {
    if (!invert.value) {
      const float transparent[4] = {0, 0, 0, 0};
      image->clear(transparent);
    }
    return image;
  }
  VideoImage mask = maskKind.getMaskImage(context, std::uint32_t(t), std::uint32_t(t));
  if (!mask || mask->width() == 0 || mask->height() == 0)
    return image;
  // Taken before the blur, so a blur that enlarges the mask image also enlarges what is drawn
  // instead of being squeezed into size.
  const double v = double(t) / double(std::max(mask->width(), mask->height()));
  const int k = roundedValue(blur, context);
  if (k > 0) {
    mask = bokashi().blur(std::move(mask), k, 0, 0);
    if (!mask)
      return image;
  }
  double mw, mh;
  if (fitObject.value) {
    mw = image->width();
    mh = image->height();
  } else {
    mw = mask->width() * v;
    mh = mask->height() * v;
    // With q = 0.25 the width shrinks to 75 %, with q = -0.25 the height does; the other side
    // keeps its length.
    if (q > 0)
      mw *= 1 - q;
    else if (q < 0)
      mh *= 1 + q;
  }
  Constants c{};
  c.offset[0] = float(-(double(image->width()) / 2) - clampedValue(x, context));
  c.offset[1] = float(-(double(image->height()) / 2) - clampedValue(y, context));
  c.inverseMaskSize[0] = float(1 / mw);
  c.inverseMaskSize[1] = float(1 / mh);
  c.angleS = float(std::sin(float(theta)));
  c.angleC = float(std::cos(float(theta)));
  CommonResource& res = commonResource();
  res.constants.update(&c);
  shared().samplers().get(kLinearTransparentBorder)->bind();
  res.mask.drawSourceConstant(*image, *mask, &res.constants,
                              shared().blends().get(invert.value ? kMultiplyByInverseAlpha : kMultiplyBySourceAlpha));
  return image;
}

} // namespace Effect
