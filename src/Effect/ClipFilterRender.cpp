// What "クリッピング" does at render time.
#include <algorithm>
#include <cmath>

#include "Effect/ClipFilter.h"
#include "Media/ResourceBuffer.h"
#include "Render/ObjectContext.h"

namespace Effect {

VideoImage ClipFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const auto margin = [&](const EffectItemNumber& item) {
    return std::clamp<std::int64_t>(std::llround(item.getValue(context)), 0, 4000);
  };
  const std::int64_t t = margin(top), b = margin(bottom), l = margin(left), r = margin(right);
  if (t == 0 && b == 0 && l == 0 && r == 0)
    return image;
  // Signed 64-bit arithmetic lets oversized margins go below zero instead of wrapping: a width of
  // 100 with left 60 and right 50 gives -10, and the result is null.
  const std::int64_t w = std::int64_t(image->width()) - l - r, h = std::int64_t(image->height()) - t - b;
  if (w < 1 || h < 1)
    return nullptr;
  VideoImage cut = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), image->format());
  cut->copyRegion(*image, std::int32_t(l), std::int32_t(t), std::uint32_t(w), std::uint32_t(h));
  // Cutting 20 from the left and nothing from the right puts the middle of the remainder 10 pixels
  // off the old one, so centerX drops by 10.
  if (!moveCenter.value) {
    // The part that remains stays where it was on screen.
    context.view.centerX -= float(l - r) * 0.5f;
    context.view.centerY -= float(t - b) * 0.5f;
  }
  return cut;
}

} // namespace Effect
