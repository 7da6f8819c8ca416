#pragma once
// The handles of one preview frame, in order of addition. Effects add to the list of the render
// section that runs them; only one thread adds at a time, so the adders take no lock. The mutex and
// the updated flag serve the copy the preview window keeps.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "Anchor/AnchorItem.h"

namespace Anchor {

class AnchorList {
public:
  using ObjectRef = std::shared_ptr<Edit::Object>;
  using EffectRef = std::shared_ptr<Effect::EffectBase>;
  using Color = std::array<float, 4>;

  // Kinds of handle.
  enum Kind {
    Icon = 1,
    Center = 2,
    ColorMarker = 3,
    Line = 4,
    Size = 5,
    PointHandle = 6,
    SmallPoint = 7,
    Position = 8,
    Polygon = 9,
    ColorStrip = 10,
    Strip = 11,
    Dot = 12,
    Grid = 13,
    CameraView = 14,
  };

  // Each adder that takes object points returns the item it appended, or a scratch item of the
  // calling thread (never read) when nothing was appended because the points lie behind.
  AnchorItem& addPositionAnchor(const ObjectRef& object, const EffectRef& effect, int id, const float point[3],
                                const Media::Float4x4& projection, std::uint32_t flags);
  AnchorItem& addPointAnchor(const ObjectRef& object, const EffectRef& effect, int id, const float point[3],
                             const Media::Float4x4& projection, std::uint32_t flags);
  AnchorItem& addSmallPointAnchor(const ObjectRef& object, const EffectRef& effect, int id, const float point[3],
                                  const Media::Float4x4& projection, std::uint32_t flags);
  AnchorItem& addPolygonAnchor(const ObjectRef& object, const EffectRef& effect, int id, const Media::Float4 corners[4],
                               const Media::Float4x4& projection, std::uint32_t flags);
  void addLineAnchor(const Media::Float4& a, const Media::Float4& b, const ObjectRef& object, const EffectRef& effect,
                     int id, const float position[3], const Media::Float4x4& dragMatrix, std::uint32_t flags);
  void addSizeAnchors(const ObjectRef& object, const EffectRef& effect, int id, int width, int height,
                      const float origin[3], const Media::Float4& center, const Media::Float4x4& editing,
                      const Media::Float4x4& projection, const Media::Float4x4& dragMatrix, std::uint32_t flags);
  void addLineStrip(const Effect::EffectBase* owner, const Media::Float4* points, int count,
                    const std::optional<Color>& color);
  // Nothing when the point lies behind the camera.
  void addCenterAnchor(const ObjectRef& object, const EffectRef& effect, const float point[3],
                       const Media::Float4x4& projection, std::uint32_t flags);
  void addPointMarker(const Effect::EffectBase* owner, const Media::Float4& point, const std::optional<Color>& color);
  void addDotMarker(const Effect::EffectBase* owner, const Media::Float4& point);
  // The handle of a camera, which a drag with the right button anywhere on the view moves (no
  // points; the camera sets its drag data).
  AnchorItem& addCameraAnchor(const ObjectRef& object, const EffectRef& effect, int id, std::uint32_t flags);
  // Images 0 to 4; another number is logged as "invalid anchor image" and nothing is added.
  AnchorItem& addIconAnchor(const ObjectRef& object, const EffectRef& effect, int id, int image);

  void clear() { items.clear(); }

  std::vector<AnchorItem> items;
  std::mutex mutex;
  bool updated = false;

private:
  AnchorItem& addProjectedPoint(int kind, const ObjectRef& object, const EffectRef& effect, int id,
                                const float point[3], const Media::Float4x4& projection, std::uint32_t flags);
  AnchorItem& append(int kind, std::uint32_t flags, const ObjectRef& object, const EffectRef& effect, int id,
                     const Effect::EffectBase* owner);
};

// In front of the camera: W / Z - 1 > 0.
bool inFront(const Media::Float4& p);

} // namespace Anchor
