/*
 * Works out where a mask picture lies over an area. The overload taking an image passes its width
 * and height to the other, which fetches the mask, blurs it, sizes it and fills in the numbers for
 * the shader. An empty mask in the result means that nothing is to be laid over.
 */
#include "Effect/Filter/MaskPlacement.h"

#include <algorithm>
#include <cmath>

#include "Effect/Item/EffectItemMediaFile.h"
#include "Media/Gpu/ResourceBuffer.h"

namespace Effect {

MaskPlacement placeMask(const EffectItemMaskSelect& item, const MaskBlur& blurImage,
                        const Render::ObjectContext& context, const Media::ResourceBuffer& image, int size,
                        double aspect, int blur, bool fitObject, double x, double y, double theta)
{
  return placeMask(item, blurImage, context, image.width(), image.height(), size, aspect, blur, fitObject, x, y, theta);
}

MaskPlacement placeMask(const EffectItemMaskSelect& item, const MaskBlur& blurImage,
                        const Render::ObjectContext& context, std::uint32_t width, std::uint32_t height, int size,
                        double aspect, int blur, bool fitObject, double x, double y, double theta)
{
  MaskPlacement p;
  VideoImage mask = item.getMaskImage(context, std::uint32_t(size), std::uint32_t(size));
  if (!mask || mask->width() == 0 || mask->height() == 0)
    return p;
  // Taken before the blur, so a blurred picture of other dimensions keeps the scale of the plain
  // one. With size 200, a 400 x 100 mask gets 0.5 and is drawn 200 x 50; an aspect of 0.5 then
  // makes it 100 x 50.
  const double v = double(size) / double(std::max(mask->width(), mask->height()));
  if (blur > 0) {
    mask = blurImage(std::move(mask), blur);
    if (!mask)
      return p;
  }
  double mw, mh;
  if (fitObject) {
    mw = width;
    mh = height;
  } else {
    mw = mask->width() * v;
    mh = mask->height() * v;
    if (aspect > 0)
      mw *= 1 - aspect;
    else if (aspect < 0)
      mh *= 1 + aspect;
  }
  p.mask = std::move(mask);
  // Added to a pixel position, this gives 0 at the mask's centre: for a width of 1920 and x = 100
  // it is -1060, so the centre is at 1060.
  p.offset[0] = float(-(double(width) / 2) - x);
  p.offset[1] = float(-(double(height) / 2) - y);
  p.inverseMaskSize[0] = float(1 / mw);
  p.inverseMaskSize[1] = float(1 / mh);
  p.angleS = float(std::sin(float(theta)));
  p.angleC = float(std::cos(float(theta)));
  return p;
}

} // namespace Effect
