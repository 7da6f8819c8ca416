/*
 * Puts drag handles for an object's position on the preview and turns their drags into changes of
 * its position items. While a frame renders, collectAnchors checks that handles are wanted, lets
 * the subclass add them, then restores the context, which the adding code moves to other frames to
 * find positions there. An object handle carries its drag matrix and two points; events come back
 * through anchorEvent, which passes a drag to dragAnchor and on to movePosition. Section points
 * link handles and values: 0 is the object's start, 1 to n its inner boundaries, n + 1 its end.
 */
#include "Effect/AnchorEffects.h"
#include "Anchor/AnchorFlags.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectItemNumber.h"
#include "Effect/EffectItemNumberGroup.h"
#include "Effect/MovementBase.h"
#include "Effect/OutputView.h"
#include "Event/EventService.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"

namespace Effect {

namespace {

using namespace Anchor::AnchorFlags;

bool isFocused(const Render::ObjectContext& context)
{
  return context.scene && context.object && context.focusObject == context.object.get();
}

int innerBoundaries(const Edit::Object& object) { return int(object.sections.size()); }

Edit::EditService* editService() { return Edit::EditService::Get(); }

} // namespace

std::function<void()>& AnchorEffectBase::clippingViewToggle()
{
  static std::function<void()> hook;
  return hook;
}

std::function<int(const std::shared_ptr<Edit::Object>&, int)>& AnchorEffectBase::selectSettingSection()
{
  static std::function<int(const std::shared_ptr<Edit::Object>&, int)> hook;
  return hook;
}

// Section entries are offsets from the start frame. With start 100, sections {10, 25} and end 139,
// points 0 to 3 give 100, 110, 125 and 139; points outside that range are clamped to the ends.
int AnchorEffectBase::pointFrame(const Edit::Object& object, int point)
{
  if (point <= 0)
    return object.startFrame;
  if (point - 1 < int(object.sections.size()))
    return object.startFrame + object.sections[std::size_t(point - 1)];
  return object.endFrame;
}

// With two inner boundaries there are points 0 to 3. An item with four values maps them one to
// one; an item with two values has them at points 0 and 3 and answers -1 for 1 and 2; a single
// value serves every point.
int AnchorEffectBase::valueIndexAt(const EffectItemNumber& item, int point, int inner)
{
  const int c = item.pointCount();
  if (c <= 0)
    return -1;
  if (c == 1 || point == 0)
    return 0;
  if (point >= inner + 1)
    return c - 1;
  return c == inner + 2 ? point : -1;
}

bool AnchorEffectBase::positionMoves() const
{
  if (!positionGroup)
    return false;
  for (const EffectItemNumber* item : positionGroup->members)
    if (item->pointCount() > 1)
      return true;
  return false;
}

bool AnchorEffectBase::canEditPoint(int point, int inner) const
{
  if (!positionGroup)
    return false;
  for (const EffectItemNumber* item : positionGroup->members) {
    const int index = valueIndexAt(*item, point, inner);
    if (index >= 0 && item->movement && item->movement->canEditPoint(*item, index))
      return true;
  }
  return false;
}

void AnchorEffectBase::collectAnchors(Render::ObjectContext& context, int width, int height)
{
  if (!context.anchors || !context.object || !context.scene || locked)
    return;
  const Edit::LayerEntry& entry = context.scene->getLayerEntry(context.object->layerIndex);
  if (entry.settings() && entry.settings()->lock)
    return;
  // The handles are added with a shared pointer to this effect, which is looked up in the object's
  // chain; an effect not in the chain adds nothing.
  std::shared_ptr<EffectBase> self;
  for (const auto& e : context.object->chain)
    if (e.get() == this) {
      self = e;
      break;
    }
  if (!self)
    return;
  if (type == EffectType::Filter && !isFocused(context))
    return;
  const std::int32_t frame = context.frame;
  const double time = context.time;
  const float x = context.view.x, y = context.view.y, z = context.view.z;
  // Adding handles evaluates the object at other frames and changes these fields, so they are put
  // back on return and on an exception alike; the current object is set again once time and frame
  // are back.
  const auto restore = [&] {
    context.time = time;
    context.frame = std::int32_t(time);
    context.view.x = x;
    context.view.y = y;
    context.view.z = z;
    context.setCurrent(context.object);
  };
  try {
    addAnchors(context, self, width, height);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  (void)frame;
}

void AnchorEffectBase::addTrajectory(Render::ObjectContext& context)
{
  if (!positionMoves() || !context.object)
    return;
  for (const EffectItemNumber* item : positionGroup->members)
    if (item->movement && item->movement->name && std::wstring(item->movement->name) == L"ランダム移動")
      return;
  const Edit::Object& object = *context.object;
  bool oneSection = true;
  for (const EffectItemNumber* item : positionGroup->members)
    oneSection = oneSection && (item->flags & EffectItemNumber::kIgnoreSections);
  const int samples = oneSection ? 64 : 32 * object.sectionCount();
  const bool dots = editService() && editService()->DisplayObjectMovePoint != 0;
  const double start = object.startFrame, end = object.endFrame;
  std::vector<Media::Float4> points;
  points.reserve(std::size_t(samples) + object.sections.size() + 1);
  std::size_t boundary = 0;
  for (int j = 0; j <= samples; ++j) {
    const double t = start + j * (end - start) / samples;
    const Media::Float4 p = getPositionAtTime(context, t);
    points.push_back(p);
    if (dots && j % 4 == 0)
      context.anchors->addDotMarker(this, p);
    // Puts each section boundary into the strip between the samples around it, so the path keeps
    // its corners. With frames 0 to 128 and 64 samples the step is 2: a boundary at 45 is added
    // after sample 44 and before 46.
    const double next = start + (j + 1) * (end - start) / samples;
    while (!oneSection && boundary < object.sections.size() && j < samples &&
           next >= start + object.sections[boundary]) {
      points.push_back(getPositionAtTime(context, start + object.sections[boundary]));
      ++boundary;
    }
  }
  context.anchors->addLineStrip(this, points.data(), int(points.size()), std::nullopt);
}

void AnchorEffectBase::movePosition(Anchor::AnchorDrag& drag, const Media::Float4& target, bool withZ)
{
  if (!positionGroup || !drag.object)
    return;
  const int inner = innerBoundaries(*drag.object);
  const float diff[3] = {target.x - drag.pointB.x, target.y - drag.pointB.y, target.z - drag.pointB.z};
  float* applied[3] = {&drag.pointB.x, &drag.pointB.y, &drag.pointB.z};
  const std::size_t count = std::min<std::size_t>(positionGroup->members.size(), withZ ? 3 : 2);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(diff[i]))
      continue;
    EffectItemNumber& item = *positionGroup->members[i];
    // Rounded to the item's step; what is left over moves with the next step.
    const double step = std::round(double(diff[i]) * item.scale) / item.scale;
    // With a scale of 100, a difference of 0.126 moves the item by 0.13, while 0.004 rounds to 0
    // and is skipped. Point B advances only by the applied step, so the rest stays in the next
    // difference.
    if (step == 0)
      continue;
    item.addAnchorValue(drag.id, inner, step);
    *applied[i] += float(step);
  }
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorDrag& drag)
{
  switch (drag.event) {
  case Anchor::AnchorDrag::DragLeft:
    dragAnchor(drag);
    return true;
  case Anchor::AnchorDrag::Press:
    if (drag.id == kClippingIconId) {
      if (auto& toggle = clippingViewToggle())
        toggle();
    } else if (drag.id >= 0 && drag.id < kPositionId && drag.object) {
      if (auto& select = selectSettingSection()) {
        const int section = select(drag.object, pointFrame(*drag.object, drag.id));
        // The setting window only answers; the one call of list 5 is made here.
        if (section >= 0)
          if (Event::EventService* events = Event::EventService::Get())
            events->settingSection.call(section);
      }
    }
    return true;
  case Anchor::AnchorDrag::DoubleClick:
    if ((drag.flags & kSectionPoint) && drag.object)
      if (Edit::EditService* edit = editService())
        edit->setCursorFrame(pointFrame(*drag.object, drag.id));
    return true;
  default:
    return false;
  }
}

// ---- the drawing outputs -----------------------------------------------------------------

OutputView MoveEffect::viewAt(Render::ObjectContext& context)
{
  OutputView view;
  getOutputView(view, context);
  // The centre is cleared on the local copy before a matrix is built from it, which is why
  // addAnchors sets centerAnchor before its first call here.
  if (centerAnchor)
    view.centerX = view.centerY = view.centerZ = 0;
  return view;
}

// Leaves the context at the requested frame; collectAnchors restores it once all handles and the
// path are added. The position is where the output view's matrix takes the local origin.
Media::Float4 MoveEffect::getPositionAtTime(Render::ObjectContext& context, double frame)
{
  context.time = frame;
  context.frame = std::int32_t(frame);
  context.setCurrent(context.object);
  const OutputView view = viewAt(context);
  return Media::transformPoint(0, 0, 0, view.getMatrix());
}

void MoveEffect::addObjectAnchor(Render::ObjectContext& context, const std::shared_ptr<EffectBase>& self,
                                 const OutputView& view, int id, std::uint32_t flags, int width, int height, bool point)
{
  Anchor::AnchorList& list = *context.anchors;
  const Media::Float4x4 world = view.getMatrix();
  const Media::Float4x4 viewMatrix = Render::ObjectContext::getViewMatrix(view);
  Anchor::AnchorItem* item;
  if (point || context.flags[Render::ObjectContext::NoRectangle]) {
    const float origin[3] = {0, 0, 0};
    item = &list.addPositionAnchor(context.object, self, id, origin, world, flags);
  } else {
    const float hw = float(width) / 2, hh = float(height) / 2;
    // For an object drawn in pieces the corners already contain the view's position and go with
    // the view matrix; otherwise they lie around the origin and go with the world matrix. A 200 x
    // 100 image gives corners at -100 or 100 and -50 or 50 before any offset.
    if (context.flags[Render::ObjectContext::DrawnInPieces]) {
      const Media::Float4 corners[4] = {{view.x - hw, view.y + hh, view.z, 1},
                                        {view.x - hw, view.y - hh, view.z, 1},
                                        {view.x + hw, view.y - hh, view.z, 1},
                                        {view.x + hw, view.y + hh, view.z, 1}};
      item = &list.addPolygonAnchor(context.object, self, id, corners, viewMatrix, flags);
    } else {
      const Media::Float4 corners[4] = {{-hw, hh, 0, 1}, {-hw, -hh, 0, 1}, {hw, -hh, 0, 1}, {hw, hh, 0, 1}};
      item = &list.addPolygonAnchor(context.object, self, id, corners, world, flags);
    }
  }
  item->dragMatrix = viewMatrix;
  item->pointA = item->pointB = {view.x, view.y, view.z, 1};
}

void MoveEffect::addAnchors(Render::ObjectContext& context, const std::shared_ptr<EffectBase>& self, int width,
                            int height)
{
  Edit::EditService* edit = editService();
  centerAnchor = edit && edit->DisplayObjectCenterAnchor != 0;
  std::uint32_t sectionFlags = kSectionPoint, currentFlags = 0x10000;
  const OutputView& base = context.view;
  const bool flatGroup = !base.group || !base.groupMatrices || base.groupMatrices->flat;
  if (!base.camera && flatGroup) {
    sectionFlags = 0x2080000;
    currentFlags = 0x6010000;
  }
  Anchor::AnchorList& list = *context.anchors;
  if (context.object->clipping && context.flags[Render::ObjectContext::FirstClipping]) {
    const bool shown = !context.worker || Render::RenderVideoWorker::read(context.worker->VisibleClippingObject) != 0;
    list.addIconAnchor(context.object, self, kClippingIconId, shown ? 3 : 4);
  }
  const bool focused = isFocused(context);
  const bool moves = positionMoves();
  const OutputView view = viewAt(context);
  std::uint32_t flags = currentFlags;
  // Only a focused object that does not move gets its current-position handle without
  // kSelectedOnly; a focused moving one has the section handles below as well.
  if (!(focused && !moves))
    flags |= kSelectedOnly;
  addObjectAnchor(context, self, view, kPositionId, flags, width, height, false);
  const float center[3] = {view.centerX, view.centerY, view.centerZ};
  list.addCenterAnchor(context.object, self, center, view.getMatrix(),
                       (currentFlags & (kSnaps | kSnapTarget)) | (focused ? 0 : kSelectedOnly));
  if (!focused || !moves)
    return;
  const Edit::Object& object = *context.object;
  const int inner = innerBoundaries(object);
  for (int i = 0; i <= inner + 1; ++i) {
    if (!canEditPoint(i, inner))
      continue;
    const int frame = pointFrame(object, i);
    // The view has to be evaluated at the section point's own frame, so the context is moved there
    // first; the current position's handle was built above while the context was still at the
    // rendered frame.
    context.frame = frame;
    context.time = frame;
    context.setCurrent(context.object);
    const OutputView at = viewAt(context);
    addObjectAnchor(context, self, at, i, sectionFlags, width, height,
                    centerAnchor || context.flags[Render::ObjectContext::NoRectangle]);
  }
  addTrajectory(context);
}

void MoveEffect::snapOffset(const Anchor::AnchorDrag& drag, float& dx, float& dy)
{
  if (!drag.control || drag.snapPoints.empty())
    return;
  const Anchor::AnchorView::ViewRect& r = drag.control->view;
  const float halfW = std::max(1.0f, r.right - r.left) / 2, halfH = std::max(1.0f, r.bottom - r.top) / 2;
  // Compared in screen pixels; the margin keeps a distance of exactly 8 from snapping through
  // rounding of the clip-space values.
  constexpr float kReach = 8 - 1e-3f;
  float correctX = 0, correctY = 0;
  for (const auto& p : drag.snapPoints) {
    // Clip-space points become pixels from the view's centre, with y turned over because pixels
    // count downwards. In a view 800 wide, a point at 0.1 dragged by 5 lies at 45; a target at
    // 0.125 lies at 50, so x is corrected by 5 and the drag becomes 10.
    const float cx = p.first * halfW + dx, cy = -p.second * halfH + dy;
    for (const auto& t : drag.control->snapTargets) {
      if (t.object && (t.object == drag.object.get() || t.object->selected))
        continue;
      const float ex = t.x * halfW - cx, ey = -t.y * halfH - cy;
      // The axes are matched apart, so x and y may come from different targets; a later match
      // replaces an earlier one.
      if (std::fabs(ex) < kReach)
        correctX = ex;
      if (std::fabs(ey) < kReach)
        correctY = ey;
    }
  }
  dx += correctX;
  dy += correctY;
}

void MoveEffect::dragAnchor(Anchor::AnchorDrag& drag)
{
  // Snapping alters only these local copies; the offset in the drag itself is left alone, so the
  // correction is worked out afresh for each event.
  float dx = float(drag.offsetX), dy = float(drag.offsetY);
  Edit::EditService* edit = editService();
  if (edit && edit->AnchorObjectMoveSnap != 0 && (drag.flags & kSnaps))
    snapOffset(drag, dx, dy);
  const Media::Float4 target = drag.getDraggedPosition(drag.pointA, drag.dragMatrix, dx, dy);
  movePosition(drag, target, true);
}

} // namespace Effect
