// What "クリッピング" does at render time.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorItem.h"
#include "Anchor/AnchorList.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/AnchorEffects.h"
#include "Effect/Filter/ClipFilter.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"

namespace Effect {

// Rounds the margins to whole pixels and copies the rectangle between them into a new image. With
// no margin the input itself comes back; when the margins leave no pixel the result is null.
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
  // Signed 64-bit, so margins larger than the image go negative instead of wrapping: width 100
  // with left 60 and right 50 gives -10, which the next test catches.
  const std::int64_t w = std::int64_t(image->width()) - l - r, h = std::int64_t(image->height()) - t - b;
  if (w < 1 || h < 1)
    return nullptr;
  VideoImage cut = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), image->format());
  cut->copyRegion(*image, std::int32_t(l), std::int32_t(t), std::uint32_t(w), std::uint32_t(h));
  // With width 200, left 100 and right 0, the middle of the rest lies 50 pixels right of the old
  // middle, so centerX drops by 50. With the check on, the rest is centred anew.
  if (!moveCenter.value) {
    // The part that remains stays where it was on screen.
    context.view.centerX -= float(l - r) * 0.5f;
    context.view.centerY -= float(t - b) * 0.5f;
  }
  return cut;
}

} // namespace Effect

namespace Effect {

namespace {
const wchar_t kStill[] = L"移動無し";
} // namespace

void ClipFilter::collectAnchors(Render::ObjectContext& context, int width, int height)
{
  if (!context.anchors || !context.object || !context.scene || locked)
    return;
  if (context.focusObject != context.object.get())
    return;
  const Edit::LayerEntry& entry = context.scene->getLayerEntry(context.object->layerIndex);
  if (entry.settings() && entry.settings()->lock)
    return;
  // The anchor list takes a shared pointer, so the owning one is looked up in the object's chain;
  // an effect that isn't in it gets no handles.
  std::shared_ptr<EffectBase> self;
  for (const auto& e : context.object->chain)
    if (e.get() == this)
      self = e;
  if (!self)
    return;
  OutputView view;
  context.getOutputView(view);
  const Media::Float4x4 matrix =
      Render::ObjectContext::getObjectMatrix(view) * Render::ObjectContext::getCameraMatrix(view);
  const int id = AnchorEffectBase::sectionHandleId(context);
  // Handle points are measured from the image's middle with y growing downwards, hence -h for the
  // top edge.
  const float w = float(width) * 0.5f, h = float(height) * 0.5f;
  const struct {
    EffectItemNumber& item;
    std::uint32_t flag;
    float point[3];
  } handles[] = {
      {left, kLeft, {-w, 0, 0}},
      {top, kTop, {0, -h, 0}},
      {right, kRight, {w, 0, 0}},
      {bottom, kBottom, {0, h, 0}},
  };
  for (const auto& handle : handles) {
    // An item whose movement is "移動無し" shows its handle at any time; the others need a point at
    // the current time for the drag to edit.
    const bool still =
        handle.item.movement && handle.item.movement->name && std::wcscmp(handle.item.movement->name, kStill) == 0;
    if (!still && !handle.item.hasPointAtContext(context))
      continue;
    Anchor::AnchorItem& item =
        context.anchors->addSmallPointAnchor(context.object, self, id, handle.point, matrix, handle.flag);
    item.dragMatrix = matrix;
    // Both points start on the handle: anchorEvent measures from pointA and keeps the last applied
    // position in pointB.
    item.pointA = item.pointB = {handle.point[0], handle.point[1], handle.point[2], 1};
  }
}

// Works out the dragged position from pointA, then adds only its difference from pointB to the
// margin, so distance already applied isn't counted twice.
bool ClipFilter::anchorEvent(Anchor::AnchorDrag& drag)
{
  if (drag.event != Anchor::AnchorDrag::DragLeft || !drag.object)
    return false;
  const Media::Float4 moved =
      drag.getDraggedPosition(drag.pointA, drag.dragMatrix, float(drag.offsetX), float(drag.offsetY));
  const double dx = double(moved.x) - drag.pointB.x, dy = double(moved.y) - drag.pointB.y;
  // Keeps an infinite or NaN position out of the margin values.
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return false;
  const int inner = int(drag.object->sections.size());
  bool changed = false;
  // Dragging inwards enlarges a margin, so right and bottom negate the distance: the right handle
  // going from 100 to 90 gives dx -10 and adds 10.
  if (drag.flags & kLeft)
    changed = left.addAnchorValue(drag.id, inner, dx);
  else if (drag.flags & kRight)
    changed = right.addAnchorValue(drag.id, inner, -dx);
  else if (drag.flags & kTop)
    changed = top.addAnchorValue(drag.id, inner, dy);
  else if (drag.flags & kBottom)
    changed = bottom.addAnchorValue(drag.id, inner, -dy);
  // pointB moves on only when the value changed; otherwise the distance stays in the next event's
  // difference.
  if (changed)
    drag.pointB = moved;
  return changed;
}

} // namespace Effect
