#pragma once
// Images that filters make: the size decided in 64 bits before anything is allocated, so that a
// filter never draws with constants of a size the texture did not get.
#include <array>
#include <cstdint>
#include <memory>

#include "Effect/EffectTypes.h"

namespace Media {
class ResourceBuffer;
}

namespace Render {
struct ObjectContext;
}

namespace Effect {

class EffectBase;
class EffectItemNumber;

// The item's value at the context kept inside the item's range (a value read from a file is not
// range-checked), and the same rounded half away from zero.
double clampedValue(const EffectItemNumber& item, const Render::ObjectContext& context);
int roundedValue(const EffectItemNumber& item, const Render::ObjectContext& context);

// True when an image of that size can be made (each side 1 .. 16384); a side past 16384 logs one
// WARN for the effect instance (once per run) and answers false.
bool filterImageFits(const EffectBase& effect, std::int64_t width, std::int64_t height);
// A new image of the size in the format, or none when it does not fit (as above). `overwritten`:
// the caller writes every pixel, so a reused texture is not cleared first.
std::unique_ptr<Media::ResourceBuffer> makeFilterImage(const EffectBase& effect, std::int64_t width,
                                                       std::int64_t height, std::uint32_t format,
                                                       bool overwritten = false);
// The same, cleared to transparent black.
std::unique_ptr<Media::ResourceBuffer> makeClearFilterImage(const EffectBase& effect, std::int64_t width,
                                                            std::int64_t height, std::uint32_t format);

// What `part` {x0, y0, x1, y1} of a filter's result needs of its input, when the input lies (x, y)
// pixels into the result and each pixel of the result reads the input no further than (reachX,
// reachY) from its own place there; empty for an empty part.
std::array<std::int32_t, 4> inputPartReached(const std::array<std::int32_t, 4>& part, std::int64_t x, std::int64_t y,
                                             std::int64_t reachX, std::int64_t reachY);

} // namespace Effect
