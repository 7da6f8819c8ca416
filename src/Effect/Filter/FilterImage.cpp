/*
 * Helpers the filters share to keep item values and image sizes within bounds. Values are clamped
 * to their item's range before they are rounded or used. The two image makers pass sizes through
 * filterImageFits and return null when it refuses, so callers have to test the result.
 */
#include "Effect/Filter/FilterImage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "System/Log.h"

namespace Effect {

double clampedValue(const EffectItemNumber& item, const Render::ObjectContext& context)
{
  const double scale = item.scale > 0 ? double(item.scale) : 1.0;
  const double v = item.getValue(context);
  // std::clamp would let NaN through, and rounding it to an integer has no defined result.
  if (!std::isfinite(v))
    return item.defaultValue / scale;
  return std::clamp(v, item.minimum / scale, item.maximum / scale);
}

int roundedValue(const EffectItemNumber& item, const Render::ObjectContext& context)
{
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  return int(std::lround(clampedValue(item, context)));
}

bool filterImageFits(const EffectBase& effect, std::int64_t width, std::int64_t height)
{
  // Refused without a warning, unlike a side beyond maxSide.
  if (width < 1 || height < 1)
    return false;
  constexpr std::int64_t limit = Media::ResourceBuffer::maxSide;
  if (width <= limit && height <= limit)
    return true;
  static std::mutex mutex;
  static std::set<std::int64_t> warned;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Warns once per effect instance, as this runs for every frame drawn. The lock guards the
    // shared set and is released before logging.
    if (!warned.insert(effect.instanceId).second)
      return false;
  }
  System::Log::warnWide("Effect::EffectBase::filterVideo", L"image too large, not drawn [%ls] %lldx%lld",
                        effect.displayName, static_cast<long long>(width), static_cast<long long>(height));
  return false;
}

std::unique_ptr<Media::ResourceBuffer> makeFilterImage(const EffectBase& effect, std::int64_t width,
                                                       std::int64_t height, std::uint32_t format, bool overwritten)
{
  if (!filterImageFits(effect, width, height))
    return nullptr;
  // The narrowing casts must follow the check, since a side beyond 32 bits would wrap to a small
  // one.
  return Media::ResourceBuffer::create(std::uint32_t(width), std::uint32_t(height), format,
                                       overwritten ? Media::ResourceBuffer::Contents::Overwritten
                                                   : Media::ResourceBuffer::Contents::Cleared);
}

std::unique_ptr<Media::ResourceBuffer> makeClearFilterImage(const EffectBase& effect, std::int64_t width,
                                                            std::int64_t height, std::uint32_t format)
{
  // Cleared here once, not also when a pooled texture is taken.
  auto image = makeFilterImage(effect, width, height, format, true);
  if (image) {
    const float transparent[4] = {0, 0, 0, 0};
    image->clear(transparent);
  }
  return image;
}

std::array<std::int32_t, 4> inputPartReached(const std::array<std::int32_t, 4>& part, std::int64_t x, std::int64_t y,
                                             std::int64_t reachX, std::int64_t reachY)
{
  // An empty part has to stay empty; widening it by the reach would make it ask for pixels.
  if (Media::isEmptyRect(part))
    return {0, 0, 0, 0};
  // Sums are made in 64 bits and then held to the 32-bit range, so a part at the limits does not
  // wrap.
  const auto side = [](std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {side(part[0] - x - reachX), side(part[1] - y - reachY), side(part[2] - x + reachX),
          side(part[3] - y + reachY)};
}

} // namespace Effect
