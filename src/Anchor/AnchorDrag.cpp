/*
 * Builds the record of a dragged handle from an item, turns a pixel offset into a moved point by
 * way of clip space, and finds the handle again later by its identity.
 */
#include "Anchor/AnchorDrag.h"

#include <algorithm>
#include <cmath>

#include "Anchor/AnchorItem.h"
#include "Anchor/AnchorView.h"

namespace Anchor {

AnchorDrag AnchorDrag::fromItem(AnchorView* control, const AnchorItem& item, int event, bool withData)
{
  AnchorDrag d;
  d.control = control;
  d.object = item.object;
  d.effect = item.effect;
  d.id = item.id;
  d.flags = item.flags;
  d.event = event;
  if (withData) {
    d.dragMatrix = item.dragMatrix;
    d.pointA = item.pointA;
    d.pointB = item.pointB;
    d.vectorC = item.vectorC;
    d.vectorD = item.vectorD;
    d.pointE = item.pointE;
    d.name = item.name;
    d.value = item.value;
    d.snapPoints = item.snapPoints;
  } else {
    // Zeroed by hand so that a record without drag data has no usable matrix: zero has no inverse,
    // and getDraggedPosition then returns its point unchanged.
    for (auto& row : d.dragMatrix.m)
      std::fill(std::begin(row), std::end(row), 0.0f);
  }
  return d;
}

Media::Float4 AnchorDrag::getDraggedPosition(const Media::Float4& point, const Media::Float4x4& matrix, float dx,
                                             float dy) const
{
  Media::Float4x4 back;
  if (!Media::inverse(matrix, back))
    return point;
  Media::Float4 p = Media::transform(point, matrix);
  const float s = std::max(std::fabs(p.w), 1.0f);
  float width = 1, height = 1;
  if (control) {
    width = std::max(1.0f, control->view.right - control->view.left);
    height = std::max(1.0f, control->view.bottom - control->view.top);
  }
  // Clip space spans 2 across the view, and s makes up for the divide by w that follows on screen.
  // With width 800, w = 2 and dx = 40, x grows by 0.2, which is 0.1 after the divide, or 40
  // pixels.
  p.x += dx * 2 * s / width;
  p.y += -dy * 2 * s / height;
  const Media::Float4 r = Media::transform(p, back);
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
    return point;
  return r;
}

const AnchorItem* AnchorDrag::findItem() const
{
  if (!control)
    return nullptr;
  for (const AnchorItem* item : control->interactive)
    if (item->object == object && item->effect == effect && item->id == id && item->flags == flags)
      return item;
  return nullptr;
}

} // namespace Anchor
