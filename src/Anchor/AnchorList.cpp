/*
 * Collects the handles and markers of a frame, projecting their points and storing them divided by
 * w. The add methods that project or receive points first test them with inFront, then append an
 * item and fill in what its kind needs. Polygons are clipped and line strips split where they pass
 * behind; other shapes are dropped when a point they need is behind. Handles carry an object,
 * effect and id, while strips and markers carry just their owner.
 */
#include "Anchor/AnchorList.h"

#include <cmath>

#include "System/Log.h"

namespace Anchor {

namespace {

constexpr std::uint32_t kObjectHandle = 0x8000;
// Two bits, unlike the single-bit constant of the same name in AnchorFlags: a test with this mask
// passes when either one is set.
constexpr std::uint32_t kSnaps = 0x2000000 | 0x4000000;

// Lets a refused add still return something the caller can write to without a null check. The item
// is not in the list, and each refusal on a thread returns the same one with earlier writes still
// in it, so nothing should be read from it.
AnchorItem& scratch()
{
  thread_local AnchorItem item;
  return item;
}

Media::Float4 projectPoint(const float p[3], const Media::Float4x4& m)
{
  return Media::transformPoint(p[0], p[1], p[2], m);
}

AnchorItem::Point divided(const Media::Float4& p) { return {p.x / p.w, p.y / p.w}; }

Media::Float4 lerpTowards(const Media::Float4& p, const Media::Float4& q, float t)
{
  return {p.x - t * (p.x - q.x), p.y - t * (p.y - q.y), p.z - t * (p.z - q.z), p.w - t * (p.w - q.w)};
}

// Positive when w / z is above 1: w = 5, z = 4 gives 0.25, and w = 4, z = 5 gives -0.2. A positive
// result also means w is not zero, so test a point with this before passing it to divided.
float frontValue(const Media::Float4& p) { return p.w / p.z - 1.0f; }

} // namespace

bool inFront(const Media::Float4& p) { return frontValue(p) > 0.0f; }

// Callers set points and drag data through the returned reference, and finish with it before
// anything else is appended.
AnchorItem& AnchorList::append(int kind, std::uint32_t flags, const ObjectRef& object, const EffectRef& effect, int id,
                               const Effect::EffectBase* owner)
{
  AnchorItem& item = items.emplace_back();
  item.kind = kind;
  item.flags = flags;
  item.object = object;
  item.effect = effect;
  item.id = id;
  item.owner = owner;
  return item;
}

AnchorItem& AnchorList::addProjectedPoint(int kind, const ObjectRef& object, const EffectRef& effect, int id,
                                          const float point[3], const Media::Float4x4& projection, std::uint32_t flags)
{
  const Media::Float4 p = projectPoint(point, projection);
  if (!inFront(p))
    return scratch();
  AnchorItem& item = append(kind, flags | kObjectHandle, object, effect, id, effect.get());
  item.points.push_back(divided(p));
  return item;
}

AnchorItem& AnchorList::addPositionAnchor(const ObjectRef& object, const EffectRef& effect, int id,
                                          const float point[3], const Media::Float4x4& projection, std::uint32_t flags)
{
  return addProjectedPoint(Position, object, effect, id, point, projection, flags);
}

AnchorItem& AnchorList::addPointAnchor(const ObjectRef& object, const EffectRef& effect, int id, const float point[3],
                                       const Media::Float4x4& projection, std::uint32_t flags)
{
  return addProjectedPoint(PointHandle, object, effect, id, point, projection, flags);
}

AnchorItem& AnchorList::addSmallPointAnchor(const ObjectRef& object, const EffectRef& effect, int id,
                                            const float point[3], const Media::Float4x4& projection,
                                            std::uint32_t flags)
{
  return addProjectedPoint(SmallPoint, object, effect, id, point, projection, flags);
}

AnchorItem& AnchorList::addPolygonAnchor(const ObjectRef& object, const EffectRef& effect, int id,
                                         const Media::Float4 corners[4], const Media::Float4x4& projection,
                                         std::uint32_t flags)
{
  Media::Float4 p[4];
  float d[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = Media::transform(corners[i], projection);
    d[i] = frontValue(p[i]);
  }
  // Clipped against the plane d = 0, edge by edge.
  std::vector<Media::Float4> kept;
  // Walks the edges in order so the kept points still form an outline. One corner behind gives
  // five points, three behind give three. Where an edge changes side, the signs of d differ, so
  // the divisor is not zero: d[i] = 0.25 and d[j] = -0.75 cut the edge a quarter of the way to j.
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    if (d[i] <= 0 && d[j] <= 0)
      continue;
    if (d[i] > 0) {
      kept.push_back(p[i]);
      if (d[j] <= 0)
        kept.push_back(lerpTowards(p[i], p[j], d[i] / (d[i] - d[j])));
    } else {
      kept.push_back(lerpTowards(p[i], p[j], d[i] / (d[i] - d[j])));
    }
  }
  if (kept.size() < 3)
    return scratch();
  AnchorItem& item = append(Polygon, flags | kObjectHandle, object, effect, id, effect.get());
  for (const auto& k : kept)
    item.points.push_back(divided(k));
  if (flags & kSnaps) {
    const Media::Float4 origin = Media::transformPoint(0, 0, 0, projection);
    // Uses the unclipped corners, so cut points never become snap points. The exact comparison
    // admits just the corners at the same projected depth as the local origin.
    for (const auto& c : p)
      if (c.z == origin.z)
        item.snapPoints.push_back(divided(c));
  }
  return item;
}

void AnchorList::addLineAnchor(const Media::Float4& a, const Media::Float4& b, const ObjectRef& object,
                               const EffectRef& effect, int id, const float position[3],
                               const Media::Float4x4& dragMatrix, std::uint32_t flags)
{
  if (!inFront(a) || !inFront(b) || (a.x == b.x && a.y == b.y))
    return;
  AnchorItem& item = append(Line, flags, object, effect, id, effect.get());
  // The third point is one clip unit to the right of a, divided by a's w. updatePixelPoints
  // measures it to scale the axis independently of depth.
  item.points = {divided(a), divided(b), {a.x / a.w + 1.0f / a.w, a.y / a.w}};
  item.dragMatrix = dragMatrix;
  item.pointA = item.pointB = {position[0], position[1], position[2], 1};
}

void AnchorList::addSizeAnchors(const ObjectRef& object, const EffectRef& effect, int id, int width, int height,
                                const float origin[3], const Media::Float4& center, const Media::Float4x4& editing,
                                const Media::Float4x4& projection, const Media::Float4x4& dragMatrix,
                                std::uint32_t flags)
{
  const float hw = float(width) / 2, hh = float(height) / 2;
  const Media::Float4 c[4] = {{-hw, -hh, 0, 1}, {hw, -hh, 0, 1}, {hw, hh, 0, 1}, {-hw, hh, 0, 1}};
  Media::Float4 a[4], e[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = Media::transform(c[i], projection);
    e[i] = Media::transform(c[i], editing);
  }
  // Must stay in the order of c. Besides the shared bits 0x208000, 0x20 goes with the corners at
  // -hw, 0x40 with +hw, 0x80 with -hh and 0x100 with +hh.
  static const std::uint32_t cornerFlags[4] = {0x2080A0, 0x2080C0, 0x208120, 0x208140};
  for (int i = 0; i < 4; ++i) {
    const int before = (i + 3) % 4, after = (i + 1) % 4;
    const auto differs = [&](int n) { return a[i].x != a[n].x || a[i].y != a[n].y; };
    // Each corner is judged on its own, so some handles can remain when others are dropped. A
    // width or height of 0 makes every corner coincide with a neighbour and yields no handles.
    if (!inFront(a[i]) || !inFront(a[before]) || !inFront(a[after]) || !differs(before) || !differs(after))
      continue;
    AnchorItem& item = append(Size, flags | cornerFlags[i], object, effect, id, effect.get());
    item.points = {divided(a[i]), divided(a[before]), divided(a[after])};
    item.dragMatrix = dragMatrix;
    item.pointA = item.pointB = e[i];
    // The corner diagonally opposite, in the same editing space as pointA: corner 0 is paired with
    // corner 2.
    item.vectorC = e[(i + 2) % 4];
    item.vectorD = center;
    item.pointE = {origin[0], origin[1], origin[2], 1};
  }
}

void AnchorList::addLineStrip(const Effect::EffectBase* owner, const Media::Float4* points, int count,
                              const std::optional<Color>& color)
{
  // Each stretch of points in front becomes its own item. With five points and the third behind,
  // the result is two strips of two; a lone point between two hidden ones is dropped.
  int i = 0;
  while (i < count) {
    std::vector<AnchorItem::Point> run;
    while (i < count && inFront(points[i]))
      run.push_back(divided(points[i++]));
    ++i; // the point behind (or the end)
    if (run.size() < 2)
      continue;
    AnchorItem& item = append(color ? ColorStrip : Strip, 0, {}, {}, 0, owner);
    item.points = std::move(run);
    if (color)
      item.color = *color;
  }
}

void AnchorList::addCenterAnchor(const ObjectRef& object, const EffectRef& effect, const float point[3],
                                 const Media::Float4x4& projection, std::uint32_t flags)
{
  const Media::Float4 p = projectPoint(point, projection);
  if (!inFront(p))
    return;
  AnchorItem& item = append(Center, flags, object, effect, 0, effect.get());
  item.points.push_back(divided(p));
  if ((flags & kSnaps) && p.z == Media::transformPoint(0, 0, 0, projection).z)
    item.snapPoints.push_back(divided(p));
}

void AnchorList::addPointMarker(const Effect::EffectBase* owner, const Media::Float4& point,
                                const std::optional<Color>& color)
{
  if (!inFront(point))
    return;
  // Without a colour the marker shares its kind with addCenterAnchor's handles, but has no object
  // or effect to move.
  AnchorItem& item = append(color ? ColorMarker : Center, 0, {}, {}, 0, owner);
  item.points.push_back(divided(point));
  if (color)
    item.color = *color;
}

void AnchorList::addDotMarker(const Effect::EffectBase* owner, const Media::Float4& point)
{
  if (!inFront(point))
    return;
  append(Dot, 0, {}, {}, 0, owner).points.push_back(divided(point));
}

AnchorItem& AnchorList::addCameraAnchor(const ObjectRef& object, const EffectRef& effect, int id, std::uint32_t flags)
{
  // No point is projected, so this add is never refused and the item starts with no points.
  return append(CameraView, flags, object, effect, id, effect.get());
}

AnchorItem& AnchorList::addIconAnchor(const ObjectRef& object, const EffectRef& effect, int id, int image)
{
  // Refused here rather than when it is drawn, so that painting the handles never fails.
  if (image < 0 || image > 4) {
    System::Log::error("Anchor::AnchorList::addIconAnchor", "invalid anchor image");
    return scratch();
  }
  // The flags combine kObjectHandle, kIconColumn and kClickOnly. The points are the corners of a
  // 32 by 32 box, not projected positions.
  AnchorItem& item = append(Icon, 0x68000, object, effect, id, effect.get());
  item.points = {{0, 0}, {32, 32}};
  item.image = image;
  return item;
}

} // namespace Anchor
