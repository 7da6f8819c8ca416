#pragma once
// One on-preview handle as the render threads leave it: its kind and flags, the object and effect
// it moves, its points projected to clip space, and the drag data the effect gets back. Pixel
// positions are filled on the UI thread when the handle is shown.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Media/Gpu/Matrix.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

struct AnchorItem {
  using Point = std::pair<float, float>;

  int kind = 0;
  std::uint32_t flags = 0;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  int id = 0;
  const Effect::EffectBase* owner = nullptr;
  std::array<float, 4> color{0, 0, 0, 0};
  int image = 0;
  std::vector<Point> points;
  std::vector<Point> snapPoints;
  Media::Float4x4 dragMatrix;
  Media::Float4 pointA, pointB, vectorC, vectorD, pointE;
  std::string name;
  int value = 0;
  std::vector<Point> pixelPoints;
  Point center{0, 0};
  float radius = 0;

  // Pixel positions from the view's centre and scale (y down), with the kind's adjustments: thin
  // polygons widened, corner handles pushed apart, axis ends normalised (their axis factor in
  // vector C). False when a point is not finite or the item has fewer points than its kind needs;
  // such an item is neither drawn nor hit.
  bool updatePixelPoints(float centerX, float centerY, float scaleX, float scaleY);
  // Whether a pixel lies in the hit area of the kind (bounds inclusive).
  bool contains(float x, float y) const;
  // Replaces a polygon too thin to hit by a box at least 16 pixels wide around its longest edge.
  void fitThinPolygon();
  // The number of points a kind is drawn and hit with.
  static std::size_t pointsNeeded(int kind);

  AnchorItem() = default;
  AnchorItem(AnchorItem&&) noexcept = default;
  AnchorItem& operator=(AnchorItem&&) noexcept = default;
  AnchorItem(const AnchorItem&) = delete;
  AnchorItem& operator=(const AnchorItem&) = delete;
};

} // namespace Anchor
