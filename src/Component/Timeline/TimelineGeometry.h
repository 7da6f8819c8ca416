#pragma once
// The coordinate rules of the timeline: x from the left edge of the object area, y from the top of
// the first visible row; zoom 10000 is one pixel per frame. Products are taken in 64 bits and the
// results clamped, so frames near the int limits at any zoom draw and hit-test without overflow.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace Component {

struct TimelineGeometry {
  int firstFrame = 0;
  int firstLayer = 0;
  int zoom = 10000;
  int layerHeight = 24;

  // x values far outside any window are kept well inside int so that differences stay exact.
  static constexpr int64_t kXLimit = int64_t(1) << 30;

  static int clampInt(int64_t v)
  {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  static int clampX(int64_t v) { return int(std::clamp<int64_t>(v, -kXLimit, kXLimit)); }

  int frameAt(int x) const { return clampInt(int64_t(firstFrame) + int64_t(x) * 10000 / std::max(zoom, 1)); }
  // The left edge of frame f; the right edge is xOf(f + 1).
  int xOf(int64_t f) const { return clampX((int64_t(zoom) * (f - firstFrame) + 5000) / 10000); }
  int layerAt(int y) const { return clampInt(int64_t(y) / std::max(layerHeight, 1) + firstLayer); }
  int yOf(int layer) const { return clampX((int64_t(layer) - firstLayer) * layerHeight); }
  // Frames that `pixels` pixels cover at this zoom (truncating).
  int64_t framesFor(int64_t pixels) const { return pixels * 10000 / std::max(zoom, 1); }
};

} // namespace Component
