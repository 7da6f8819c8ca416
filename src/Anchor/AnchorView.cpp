/*
 * Keeps the handles of a preview frame in pixel space and turns mouse, arrow-key and wheel input
 * on them into events for the effects that own them. New items go through updateAnchors, which
 * rebuilds the lists of pointers that hovering, hit testing and presses work from; they point into
 * items, so a change to items needs another updateAnchors before they are used. A press reaches
 * beginDrag, which makes the drag records and opens an undo step. dragAnchors then stores the
 * latest offset, applyDrag passes it to the effects, and endDrag commits the step.
 */
#include "Anchor/AnchorView.h"
#include "Anchor/AnchorFlags.h"

#include <algorithm>
#include <cstdlib>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Sync/ReadWriteLock.h"
#include "Undo/UndoService.h"

namespace Anchor {

namespace {

using namespace AnchorFlags;

constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

} // namespace

AnchorView::AnchorView(Edit::EditService* editService, Undo::UndoService* undoService)
    : editService_(editService), undoService_(undoService)
{}

AnchorView::~AnchorView() = default;

void AnchorView::takeItems(std::vector<AnchorItem>& fresh)
{
  // After the swap the old items belong to the caller's vector and the clear destroys them, so
  // interactive and hovered_ dangle until updateAnchors has rebuilt them.
  items.swap(fresh);
  fresh.clear();
  updateAnchors();
}

void AnchorView::clearItems()
{
  items.clear();
  updateAnchors();
}

bool AnchorView::isShown(const AnchorItem& item) const
{
  // The index comes from the address, so the item must be an element of items, not a copy.
  const std::size_t i = std::size_t(&item - items.data());
  return i < shown_.size() && shown_[i];
}

void AnchorView::updateAnchors()
{
  interactive.clear();
  snapTargets.clear();
  shown_.assign(items.size(), 0);
  const float l = view.left, t = view.top, r = view.right, b = view.bottom;
  const float cx = (l + r) / 2, cy = (t + b) / 2;
  // Half sizes of the image, with y negative because pixel rows grow downwards. A view of 1920 by
  // 1080 at the origin gives centre 960, 540 and scales 960, -540; an empty view still gets half a
  // pixel.
  const float sx = std::max(1.0f, r - l) / 2, sy = -std::max(1.0f, b - t) / 2;
  float iconOffset = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    AnchorItem& item = items[i];
    bool ok;
    if (item.flags & kIconColumn) {
      ok = item.points.size() >= 2;
      if (ok) {
        // Here the second point holds the icon's width and height, not a place. Icons stack
        // downwards from the top right: with the image ending at 1920 and a control 1800 wide, a
        // 32 by 32 icon spans 1768 to 1800 and the next one starts 32 lower.
        const float w = item.points[1].first, h = item.points[1].second;
        const float right = std::min(r, controlWidth > 0 ? controlWidth : r);
        const float top = std::max(t, 0.0f) + iconOffset;
        item.pixelPoints = {{right - w, top}, {right, top + h}};
        item.center = {right - w / 2, top + h / 2};
        item.radius = 0;
        iconOffset += h;
      }
    } else {
      ok = item.updatePixelPoints(cx, cy, sx, sy);
    }
    shown_[i] = ok;
    if (!ok)
      continue;
    // An item without an effect can be shown but takes no part in hovering, hits or drags.
    if (item.effect)
      interactive.push_back(&item);
    if (item.flags & kSnapTarget)
      for (const auto& p : item.snapPoints)
        snapTargets.push_back({item.object.get(), p.first, p.second});
  }
  // These two belong to no object, so takeSnapPoints never takes them for points of a dragged
  // object.
  snapTargets.push_back({nullptr, 1, 1});
  snapTargets.push_back({nullptr, -1, -1});
  // The hovered handle is found again by its identity.
  AnchorItem* again = nullptr;
  // hovered_ may point to a destroyed item here, so it is only compared with null; the match uses
  // the effect, id and flags saved by setHoverAnchor.
  if (hovered_ || hoveredEffect_) {
    for (AnchorItem* item : interactive)
      if (item->effect == hoveredEffect_ && item->id == hoveredId_ && item->flags == hoveredFlags_) {
        again = item;
        break;
      }
  }
  hovered_ = again;
  // Lets go of the effect, which would otherwise be kept alive by a handle that no longer exists.
  if (!again)
    hoveredEffect_.reset();
}

AnchorItem* AnchorView::hitTest(int x, int y) const
{
  const Edit::Object* focus = nullptr;
  if (editService_ && editService_->getCurrentScene())
    focus = editService_->getCurrentScene()->focusObject.get();
  AnchorItem* best = nullptr;
  float bestScore = 0;
  const float px = float(x), py = float(y);
  for (AnchorItem* item : interactive) {
    if ((item->flags & kNeverHit) || !item->contains(px, py))
      continue;
    const float dx = px - item->center.first, dy = py - item->center.second;
    // Squared distance plus twice the radius, so a small handle can beat a nearer large one: 5
    // pixels away with radius 10 scores 45, 6 pixels away with radius 2 scores 40 and wins.
    const float score = dx * dx + dy * dy + 2 * item->radius;
    if (!best) {
      best = item;
      bestScore = score;
      continue;
    }
    // Lower kind, then nearer centre, then the focused object, then the lower id.
    bool better;
    if (item->kind != best->kind)
      better = item->kind < best->kind;
    else if (score != bestScore)
      better = score < bestScore;
    else if ((item->object.get() == focus) != (best->object.get() == focus))
      better = item->object.get() == focus;
    else
      better = item->id < best->id;
    if (better) {
      best = item;
      bestScore = score;
    }
  }
  return best;
}

AnchorItem* AnchorView::findViewHandle() const
{
  // Kind 14 is AnchorList::CameraView; the first one in order of addition is taken.
  for (AnchorItem* item : interactive)
    if (item->kind == 14)
      return item;
  return nullptr;
}

bool AnchorView::setHoverAnchor(AnchorItem* item)
{
  if (item == hovered_)
    return false;
  hovered_ = item;
  if (item) {
    hoveredEffect_ = item->effect;
    hoveredId_ = item->id;
    hoveredFlags_ = item->flags;
  } else {
    hoveredEffect_.reset();
  }
  return true;
}

void AnchorView::clearHoverAnchor() { setHoverAnchor(nullptr); }

// ---- the mouse side --------------------------------------------------------------------------

void AnchorView::pressLeft(int x, int y, const Keys& keys)
{
  AnchorItem* item = hovered_;
  // With Ctrl, a press on a section handle moves the position handle of the same object and effect
  // instead. If there is none, the press counts as one beside the handles.
  if (item && keys.ctrl) {
    if (item->id >= 0 && item->id <= kLastSectionId) {
      AnchorItem* position = nullptr;
      for (AnchorItem* other : interactive)
        if (other->id == kPositionId && other->object == item->object && other->effect == item->effect) {
          position = other;
          break;
        }
      item = position;
    } else if (item->id != kPositionId) {
      item = nullptr;
    }
  }
  if (item) {
    beginDrag(x, y, 1, item, keys);
    return;
  }
  if (keys.doubleClick && editService_)
    if (AnchorItem* viewHandle = findViewHandle())
      editService_->setFocusObject(viewHandle->object);
}

void AnchorView::startUndo()
{
  if (undoService_)
    undoService_->beginStep();
}

// Called right after startUndo and before the first drag step, so the effects are pushed before
// the drag changes them. withInput adds the first effect of the object's chain.
void AnchorView::recordUndo(const AnchorDrag& drag, bool withInput)
{
  if (!undoService_)
    return;
  if (drag.effect)
    undoService_->pushEffectUpdate(drag.effect);
  if (withInput && drag.object && !drag.object->chain.empty())
    undoService_->pushEffectUpdate(drag.object->chain.front());
}

void AnchorView::takeSnapPoints(AnchorDrag& drag) const
{
  if (!(drag.flags & kSnapTarget))
    return;
  // The selected objects move together, so each of their positions may meet another object.
  drag.snapPoints.clear();
  for (const SnapTarget& t : snapTargets)
    if (t.object && (t.object == drag.object.get() || t.object->selected))
      drag.snapPoints.emplace_back(t.x, t.y);
}

void AnchorView::beginDrag(int x, int y, int button, AnchorItem* item, const Keys& keys)
{
  // A second button pressed during a drag is ignored; mode_ is 1 for a left drag and 2 for a right
  // one.
  if (mode_ != 0)
    return;
  rawX_ = rawY_ = 0;
  // Without an item mode_ stays 0, so the later dragAnchors and endDrag calls do nothing.
  if (!item) {
    startMouseDrag(x, y, false);
    return;
  }
  if (button == 2) {
    drags_.push_back(AnchorDrag::fromItem(this, *item, AnchorDrag::DragRight, true));
    startMouseDrag(x, y, true);
    mode_ = 2;
    startUndo();
    recordUndo(drags_.back(), false);
    return;
  }
  if (item->flags & kClickOnly) {
    AnchorDrag press = AnchorDrag::fromItem(this, *item, AnchorDrag::Press, false);
    if (press.effect)
      press.effect->anchorEvent(press);
    return;
  }
  // Copies: the events below may change the document and the handles.
  const std::shared_ptr<Edit::Object> object = item->object;
  const std::shared_ptr<Effect::EffectBase> effect = item->effect;
  const std::uint32_t flags = item->flags;
  // Both records are made before any event is sent, because item may no longer be valid
  // afterwards.
  AnchorDrag own = AnchorDrag::fromItem(this, *item, AnchorDrag::DragLeft, true);
  AnchorDrag click =
      AnchorDrag::fromItem(this, *item, keys.doubleClick ? AnchorDrag::DoubleClick : AnchorDrag::Press, false);
  if (editService_ && !keys.ctrl) {
    // The setting chooses which click focuses the object: the single one when it is on, the double
    // one when it is off. Ctrl suppresses both.
    const bool singleFocus = editService_->SingleClickFocusAnchorObject != 0;
    if (object && (keys.doubleClick ? !singleFocus : singleFocus))
      editService_->setFocusObject(object);
  }
  if (keys.doubleClick) {
    // An effect that handles the double click ends the press here; otherwise it goes on as a drag.
    if (effect && effect->anchorEvent(click))
      return;
  } else {
    if ((flags & kSelectable) && object && editService_)
      editService_->selectObjectOrGroup(selectionOwner, object, editService_->ClickAnchorObjectSelectGroup != 0);
    if (effect)
      effect->anchorEvent(click);
  }
  startMouseDrag(x, y, true);
  // Read after the click has been handled, since that click may just have selected the object.
  const bool selection =
      editService_ && editService_->getCurrentScene() && !editService_->getCurrentScene()->selection.empty();
  if (selection && (flags & kSelectable)) {
    // The whole selection moves by its position handles, and the record of the pressed handle is
    // not used.
    for (AnchorItem* other : interactive)
      if (other->id == kPositionId && (other->flags & kSelectable) && other->object && other->object->selected)
        drags_.push_back(AnchorDrag::fromItem(this, *other, AnchorDrag::DragLeft, true));
    if (drags_.empty())
      return;
    for (AnchorDrag& d : drags_)
      takeSnapPoints(d);
    mode_ = 1;
    startUndo();
    for (const AnchorDrag& d : drags_)
      recordUndo(d, false);
    return;
  }
  takeSnapPoints(own);
  drags_.push_back(std::move(own));
  mode_ = 1;
  startUndo();
  recordUndo(drags_.back(), (flags & kInputSize) != 0);
}

void AnchorView::dragAnchors(int dx, int dy, bool shift)
{
  if (mode_ == 0)
    return;
  rawX_ = dx;
  rawY_ = dy;
  pendingShift_ = shift;
  pending_ = true;
  applyDrag(false);
}

bool AnchorView::applyDrag(bool wait)
{
  if (!pending_ || mode_ == 0 || !editService_)
    return true;
  // The lock is only probed and given back before the update section opens. On failure pending_
  // stays set, so the retry, the next move or endDrag applies the offset.
  if (!wait) {
    Sync::ReadWriteLock& lock = editService_->getProjectLock();
    if (!lock.try_lock()) {
      scheduleDragRetry();
      return false;
    }
    lock.unlock();
  }
  pending_ = false;
  const int dx = rawX_, dy = rawY_;
  int lockedX = dx, lockedY = dy;
  // Shift keeps the longer axis: 30, -12 becomes 30, 0, and a tie keeps x.
  if (pendingShift_) {
    if (std::abs(dx) < std::abs(dy))
      lockedX = 0;
    else
      lockedY = 0;
  }
  Edit::UpdateSection section(*editService_);
  section.refreshSettingValues = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.notifyObjectEdited = true;
  for (std::size_t i = 0; i < drags_.size(); ++i) {
    AnchorDrag& d = drags_[i];
    const int ox = (d.flags & kNoAxisLock) ? dx : lockedX;
    const int oy = (d.flags & kNoAxisLock) ? dy : lockedY;
    // Offsets count from the press, steps from the last applied offset. Going from x 10 to 14
    // gives a step of 4; if Shift then locks x to 0, the step is -14 and takes the move back.
    d.stepX = ox - d.offsetX;
    d.stepY = oy - d.offsetY;
    d.offsetX = ox;
    d.offsetY = oy;
    d.shift = pendingShift_;
    if (!section.editedObject)
      section.editedObject = d.object;
    if (d.effect)
      d.effect->anchorEvent(d);
  }
  return true;
}

bool AnchorView::nudge(int key, bool shift)
{
  if (mode_ == 0)
    return false;
  // Counts on from the last raw offset, so an arrow key adds one pixel to the mouse's move. Shift
  // still locks the axis: Up at 5, 0 gives 5, -1, which is applied as 5, 0.
  int x = rawX_, y = rawY_;
  switch (key) {
  case kLeft:
    --x;
    break;
  case kUp:
    --y;
    break;
  case kRight:
    ++x;
    break;
  case kDown:
    ++y;
    break;
  default:
    return false;
  }
  dragAnchors(x, y, shift);
  return true;
}

bool AnchorView::wheelView(int delta, const Keys& keys)
{
  if (!keys.ctrl || mode_ != 0 || !editService_)
    return false;
  AnchorItem* item = findViewHandle();
  if (!item || !item->effect)
    return false;
  // This record never enters drags_ and mode_ stays 0, so the offset and the step are both the
  // full wheel amount.
  AnchorDrag d = AnchorDrag::fromItem(this, *item, AnchorDrag::DragRight, true);
  d.ctrl = true;
  d.offsetY = d.stepY = delta;
  startUndo();
  recordUndo(d, false);
  {
    // The block closes the update section before the undo step is committed.
    Edit::UpdateSection section(*editService_);
    section.refreshSettingValues = true;
    section.notifyObjectEdited = true;
    section.editedObject = d.object;
    d.effect->anchorEvent(d);
  }
  if (undoService_)
    undoService_->commitStep();
  return true;
}

void AnchorView::endDrag()
{
  if (mode_ == 0)
    return;
  // A step put off is applied before the drag ends.
  applyDrag(true);
  drags_.clear();
  mode_ = 0;
  if (undoService_)
    undoService_->commitStep();
}

} // namespace Anchor

namespace Anchor {

void AnchorView::releasePress()
{
  endDrag();
  if (editService_)
    editService_->clearSelectionUnlessAdditive(selectionOwner);
}

} // namespace Anchor
