#pragma once
// A mask item's picture laid over an image, as the mask and displacement filters place it: fetched
// at size x size, blurred, drawn at that size scaled by the aspect (or fitted to the image), its
// centre moved by (x, y) from the image's centre and turned.
#include <cstdint>
#include <functional>
#include <memory>

#include "Effect/EffectTypes.h"

namespace Render {
struct ObjectContext;
}

namespace Effect {

class EffectItemMaskSelect;

struct MaskPlacement {
  VideoImage mask; // none: there is nothing to lay over the image
  float offset[2] = {0, 0};
  float inverseMaskSize[2] = {0, 0};
  float angleS = 0, angleC = 1;
};

// theta in radians; aspect in -1..1 (positive narrows, negative flattens); blurImage blurs the
// mask by a radius (called only for a radius above 0).
using MaskBlur = std::function<VideoImage(VideoImage mask, int radius)>;
MaskPlacement placeMask(const EffectItemMaskSelect& item, const MaskBlur& blurImage,
                        const Render::ObjectContext& context, const Media::ResourceBuffer& image, int size,
                        double aspect, int blur, bool fitObject, double x, double y, double theta);
// The same over an area of width x height (the frame, for the partial filter).
MaskPlacement placeMask(const EffectItemMaskSelect& item, const MaskBlur& blurImage,
                        const Render::ObjectContext& context, std::uint32_t width, std::uint32_t height, int size,
                        double aspect, int blur, bool fitObject, double x, double y, double theta);

} // namespace Effect
