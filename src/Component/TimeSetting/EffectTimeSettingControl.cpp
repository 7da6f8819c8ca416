/*
 * Edits a time curve as a row of anchors in a unit square, with time to the right and value
 * upwards. setTarget reads the anchors from the item's curve, and each edit converts them back
 * with getControlPoints and stores them inside an update section. The mouse path starts in
 * hitTest, which picks the part under the pointer; a press there opens an undo step, dragging
 * moves the saved anchor, and endDrag commits. A press elsewhere moves the edit cursor instead.
 * The stored list drops what the default curve implies, so loading and saving must stay in step.
 */
#include "Component/TimeSetting/EffectTimeSettingControl.h"

#include <algorithm>
#include <cmath>

#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Window/KeyCode.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

// Margin in pixels around the plot; procMove, hitTest, scrub and the context menu must all use the
// same one.
constexpr int kInset = 10;
constexpr double kGap = 1e-7; // the least distance between the times of two anchors

// Handles are offsets from their anchor, added going forward and subtracted going back. Equal x
// and y parts put all control points on the diagonal, so these two anchors give a straight line.
const EffectTimeSettingControl::ControlAnchor kDefaultStart{0, 0, 0.25, 0.25};
const EffectTimeSettingControl::ControlAnchor kDefaultEnd{1, 1, 0.25, 0.25};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

int distance(double x, double y) { return static_cast<int>(std::trunc(std::hypot(x, y))); }

} // namespace

EffectTimeSettingControl::EffectTimeSettingControl(Window::ControlContainer* container,
                                                   EffectTimeSettingComponent* owner, int x, int y, int w, int h)
    : WindowControlRenderTarget(container, x, y, w, h), owner(owner)
{
  takesContextMenu = true;
}

EffectTimeSettingControl::~EffectTimeSettingControl() { endDrag(); }

// Returns false for an unchanged target, leaving a running drag alone.
bool EffectTimeSettingControl::setTarget(const std::shared_ptr<Edit::Object>& o,
                                         const std::shared_ptr<Effect::EffectBase>& e, Effect::EffectItemNumber* i)
{
  if (o == object && e == effect && i == item)
    return false;
  // Comes before the new object and effect are set, so the open undo step is closed while the old
  // target is still in place.
  endDrag();
  object = o;
  effect = e;
  item = i;
  loadControlAnchors(item ? item->curve : std::vector<double>{});
  hoverPart = kNone;
  hoverIndex = -1;
  // -1 stands for a cursor outside the object; setCursorFrame replaces it when the frame lies
  // inside.
  cursorFraction = -1;
  Edit::EditService* edit = Edit::EditService::Get();
  if (item && object && edit && edit->getCurrentScene())
    setCursorFrame(edit->getCurrentScene()->cursorFrame);
  procPaint();
  return true;
}

bool EffectTimeSettingControl::clearTarget()
{
  if (!item)
    return false;
  endDrag();
  object.reset();
  effect.reset();
  item = nullptr;
  hoverPart = kNone;
  hoverIndex = -1;
  anchors.clear();
  cursorFraction = -1;
  procPaint();
  return true;
}

void EffectTimeSettingControl::setCursorFrame(int frame)
{
  if (!item || !object)
    return;
  const int start = object->startFrame, end = object->endFrame;
  if (start <= frame && frame <= end) {
    // Frame 150 of an object from 100 to 200 gives 0.5. The lower limit of 1 keeps an object with
    // equal start and end from dividing by zero.
    cursorFraction = float(double(frame - start) / std::max(end - start, 1));
    procPaint();
    return;
  }
  const bool shown = cursorFraction >= 0;
  cursorFraction = -1;
  if (shown)
    procPaint();
}

// Four values are the handles of two anchors fixed at (0,0) and (1,1). Eight or more, in fours,
// are x, y, handleX and handleY of each anchor. Any other length, the empty list included, gives
// the straight default.
void EffectTimeSettingControl::loadControlAnchors(const std::vector<double>& list)
{
  anchors.clear();
  const size_t n = list.size();
  if (n == 4) {
    anchors = {{0, 0, list[0], list[1]}, {1, 1, list[2], list[3]}};
  } else if (n >= 8 && n % 4 == 0) {
    for (size_t i = 0; i < n; i += 4)
      anchors.push_back({list[i], list[i + 1], list[i + 2], list[i + 3]});
  } else {
    anchors = {kDefaultStart, kDefaultEnd};
  }
  // The new list may be shorter, and a hover index past its end would reach outside the anchors.
  if (hoverIndex >= int(anchors.size())) {
    hoverPart = kNone;
    hoverIndex = -1;
  }
}

// Reverses loadControlAnchors with the shortest form that fits. A straight line between the
// corners becomes the empty list, so its handle lengths are not kept: 0.4 and 0.4 come back as
// 0.25 and 0.25.
std::vector<double> EffectTimeSettingControl::getControlPoints() const
{
  std::vector<double> list;
  if (anchors.size() < 2)
    return list;
  if (anchors.size() == 2) {
    const ControlAnchor& a = anchors[0];
    const ControlAnchor& b = anchors[1];
    if (a.x == 0 && a.y == 0 && b.x == 1 && b.y == 1) {
      if (a.handleX == a.handleY && b.handleX == b.handleY)
        return list;
      return {a.handleX, a.handleY, b.handleX, b.handleY};
    }
  }
  for (const ControlAnchor& a : anchors)
    list.insert(list.end(), {a.x, a.y, a.handleX, a.handleY});
  return list;
}

void EffectTimeSettingControl::storeControlPoints(const std::vector<double>& list)
{
  if (!item)
    return;
  item->curve = list;
  // Members of a linked group share one curve, so it is copied to all of them.
  if (item->group && item->group->linked)
    for (Effect::EffectItemNumber* member : item->group->members)
      member->curve = list;
}

// A drag passes false, because procLButtonDown has already opened the step; recording here would
// add a step for every mouse move.
void EffectTimeSettingControl::writeAnchors(bool record)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!item || !edit)
    return;
  // Held until the section has closed, so that a refresh it causes reloads the anchors without
  // painting; the single paint follows below.
  writing_ = true;
  {
    Edit::UpdateSection section(*edit);
    section.refreshTimeSetting = true;
    section.notifyObjectEdited = true;
    section.editedObject = object;
    if (record) {
      section.beginUndoStep();
      if (Undo::UndoService* undo = edit->getUndoService())
        undo->pushEffectUpdate(effect);
    }
    storeControlPoints(getControlPoints());
  }
  writing_ = false;
  procPaint();
}

// Used for presets and pasted curves. The list is stored as it came instead of being rebuilt from
// the anchors, and the effect is pushed before the curve changes.
void EffectTimeSettingControl::setControlPoints(const std::vector<double>& list)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!item || !edit)
    return;
  writing_ = true;
  {
    Edit::UpdateSection section(*edit);
    section.refreshTimeSetting = true;
    section.notifyObjectEdited = true;
    section.editedObject = object;
    section.beginUndoStep();
    if (Undo::UndoService* undo = edit->getUndoService())
      undo->pushEffectUpdate(effect);
    loadControlAnchors(list);
    storeControlPoints(list);
  }
  writing_ = false;
  procPaint();
}

// The ends at 0 and 1 stay reserved for the first and last anchor. If the time is taken, it moves
// on by kGap: with an anchor at 0.5 the new one lands at 0.5000001.
void EffectTimeSettingControl::addControlAnchor(double x, double y)
{
  if (!item)
    return;
  const double first = std::clamp(x, kGap, 1 - kGap);
  y = clamp01(y);
  const auto taken = [this](double v) {
    return std::any_of(anchors.begin(), anchors.end(), [v](const ControlAnchor& a) { return a.x == v; });
  };
  x = first;
  double step = kGap;
  while (taken(x)) {
    const double next = x + step;
    if (next > 0 && next < 1) {
      x = next;
      continue;
    }
    if (step < 0)
      break; // both ways are full: the last time is used
    // No free time was found up to 1, so the search starts again from the first wish and goes
    // down.
    step = -kGap;
    x = first;
  }
  const double n = double(anchors.size());
  // The handle is flat and gets shorter the more anchors there are: 0.2 with two anchors, 0.125
  // with five.
  anchors.push_back({x, y, 1 / (n + 3), 0});
  std::stable_sort(anchors.begin(), anchors.end(),
                   [](const ControlAnchor& a, const ControlAnchor& b) { return a.x < b.x; });
  writeAnchors(true);
}

// The first and last anchor cannot be deleted, as the curve must span 0 to 1. The hover is cleared
// because later indexes move down by one.
void EffectTimeSettingControl::deleteControlAnchor(int index)
{
  if (!item || index <= 0 || index >= int(anchors.size()) - 1)
    return;
  anchors.erase(anchors.begin() + index);
  hoverPart = kNone;
  hoverIndex = -1;
  writeAnchors(true);
}

double EffectTimeSettingControl::getValue(double e) const
{
  const size_t n = anchors.size();
  if (n < 2)
    return e;
  size_t i = 0;
  // Stops at the last segment at the latest, so a time beyond the final anchor still has a segment
  // to work with.
  while (i + 2 < n && !(e <= anchors[i + 1].x))
    ++i;
  const ControlAnchor& a = anchors[i];
  const ControlAnchor& b = anchors[i + 1];
  const double t = System::solveCubicBezier(a.x, a.x + a.handleX, b.x - b.handleX, b.x, e, 1e-6);
  const double u = 1 - t;
  return u * u * u * a.y + 3 * t * u * u * (a.y + a.handleY) + 3 * t * t * u * (b.y - b.handleY) + t * t * t * b.y;
}

// Brings a moved anchor back into the allowed range. The position is fixed before the handles,
// because their room depends on it.
void EffectTimeSettingControl::constrain(ControlAnchor& a, int index) const
{
  const int n = int(anchors.size());
  const bool firstAnchor = index == 0, lastAnchor = index == n - 1;
  if (firstAnchor) {
    a.x = 0;
  } else if (lastAnchor) {
    a.x = 1;
  } else {
    double lo = anchors[size_t(index) - 1].x + kGap, hi = anchors[size_t(index) + 1].x - kGap;
    // Neighbours closer than two gaps leave no valid range, and clamp needs lo not above hi, so
    // the middle is used.
    if (lo > hi)
      lo = hi = (lo + hi) / 2;
    a.x = std::clamp(a.x, lo, hi);
  }
  a.y = clamp01(a.y);
  // Written as a negation so that a NaN is set to 0 as well. A handle pointing backwards in time
  // would let the curve fold over itself.
  if (!(a.handleX >= 0))
    a.handleX = 0;
  if (firstAnchor) {
    a.handleX = clamp01(a.handleX);
    a.handleY = clamp01(a.y + a.handleY) - a.y;
  } else if (lastAnchor) {
    a.handleX = clamp01(a.handleX);
    // The last anchor's handle is subtracted, so its tip at y - handleY is the point kept within 0
    // to 1.
    a.handleY = a.y - clamp01(a.y - a.handleY);
  } else {
    // each component keeps the larger of its room forward and backward
    const auto room = [](double p, double d) {
      const double f = clamp01(p + d) - p, b = p - clamp01(p - d);
      return std::fabs(b) < std::fabs(f) ? f : b;
    };
    // At 0.8 a handle of 0.5 has 0.2 of room forward and 0.5 backward, so it stays 0.5 although
    // its forward tip lies at 1.3.
    a.handleX = room(a.x, a.handleX);
    a.handleY = room(a.y, a.handleY);
  }
}

std::vector<double> EffectTimeSettingControl::sectionFractions() const
{
  std::vector<double> list;
  if (!object)
    return list;
  const int length = std::max(object->endFrame - object->startFrame, 1);
  // Sections are divided without taking off startFrame, so they count from the object's start: 30
  // of 120 frames gives 0.25.
  for (int boundary : object->sections)
    list.push_back(double(boundary) / length);
  return list;
}

std::vector<double> EffectTimeSettingControl::pointPositions() const
{
  if (!object || !item || !item->movement)
    return {};
  return item->movement->getPointPositions(*object, *item);
}

// The nearest of the cursor and, if shown, the section times attracts the anchor within 8 pixels.
// On a plot 400 wide, 0.26 is 4 pixels from a section at 0.25 and snaps to it. A missing cursor is
// -1, at least a whole plot width from times in 0 to 1.
void EffectTimeSettingControl::snapPosition(ControlAnchor& a) const
{
  double candidate = cursorFraction;
  if (owner && owner->DisplaySectionTime)
    for (double b : sectionFractions())
      if (std::fabs(b - a.x) < std::fabs(candidate - a.x))
        candidate = b;
  if (plotWidth * std::fabs(candidate - a.x) < 8)
    a.x = candidate;
}

// The nearer edge starts as the candidate, then point positions and the other anchors compete. On
// a plot 200 high, 0.47 is 6 pixels from an anchor at 0.5 and takes its value. The anchor's own
// index is left out, or its old value would hold it back.
void EffectTimeSettingControl::snapValue(ControlAnchor& a, int index) const
{
  double candidate = a.y < 0.5 ? 0 : 1;
  const auto compete = [&](double v) {
    if (std::fabs(v - a.y) < std::fabs(candidate - a.y))
      candidate = v;
  };
  if (owner && owner->DisplaySectionPosition)
    for (double p : pointPositions())
      compete(p);
  for (size_t i = 0; i < anchors.size(); ++i)
    if (int(i) != index)
      compete(anchors[i].y);
  if (plotHeight * std::fabs(candidate - a.y) < 8)
    a.y = candidate;
}

// Takes the whole distance since the press and applies it to savedAnchor, so snapping and limits
// do not add up from move to move. Pixels grow downwards and values upwards, hence the minus for
// dy.
void EffectTimeSettingControl::moveControlAnchor(int dx, int dy)
{
  if (anchors.size() < 2 || dragIndex < 0 || dragIndex >= int(anchors.size()))
    return;
  const double w = std::max(plotWidth, 1), h = std::max(plotHeight, 1);
  const bool shift = mouse && mouse->keyState(Window::VK_SHIFT);
  ControlAnchor a = savedAnchor;
  switch (dragPart) {
  case kEndAnchor:
    a.y = savedAnchor.y - dy / h;
    snapPosition(a);
    snapValue(a, dragIndex);
    break;
  case kMiddleAnchor:
    if (shift) {
      if (std::abs(dx) >= std::abs(dy))
        dy = 0;
      else
        dx = 0;
    }
    a.x = savedAnchor.x + dx / w;
    a.y = savedAnchor.y - dy / h;
    snapPosition(a);
    snapValue(a, dragIndex);
    break;
  case kBackHandle:
  case kForwardHandle: {
    // The back handle is drawn mirrored, so pulling it 20 pixels left on a plot 200 wide lengthens
    // handleX by 0.1, just as pulling the forward one right does.
    const double sign = dragPart == kForwardHandle ? 1 : -1;
    a.handleX = savedAnchor.handleX + sign * dx / w;
    a.handleY = savedAnchor.handleY - sign * dy / h;
    if (shift) {
      // Shift keeps the part that is longer in pixels; the raw fractions would mislead on a plot
      // that is not square.
      if (std::fabs(h * a.handleY) > std::fabs(w * a.handleX))
        a.handleX = 0;
      else
        a.handleY = 0;
    }
    break;
  }
  default:
    return;
  }
  // Runs after snapping, which may have moved the anchor past a neighbour or an end anchor off its
  // time.
  constrain(a, dragIndex);
  anchors[size_t(dragIndex)] = a;
  writeAnchors(false);
}

// A section without an edited object concerns every target. True means the title may need an
// update, which includes the case where the target was dropped.
bool EffectTimeSettingControl::refresh(const Edit::UpdateSection& section)
{
  if (!item || (section.editedObject && section.editedObject != object))
    return false;
  const auto& chain = object->chain;
  // The target is given up when its object has a negative layer, its effect has left the chain, or
  // its movement no longer offers a curve.
  if (object->layerIndex >= 0 && std::find(chain.begin(), chain.end(), effect) != chain.end() && item->movement &&
      item->movement->offersCurve) {
    loadControlAnchors(item->curve);
    if (!writing_)
      procPaint();
    return true;
  }
  clearTarget();
  return true;
}

void EffectTimeSettingControl::hitTest(int x, int y)
{
  const int oldPart = hoverPart, oldIndex = hoverIndex;
  hoverPart = kNone;
  hoverIndex = -1;
  const int n = int(anchors.size());
  if (item && n >= 2) {
    // Distances are cut to whole pixels and must be below 12. On a tie the first part considered
    // wins, so a handle lying on its anchor can still be pulled out.
    int best = 12;
    const double w = plotWidth, h = plotHeight;
    for (int i = 0; i < n; ++i) {
      const ControlAnchor& a = anchors[size_t(i)];
      const double px = w * a.x + kInset, py = (1 - a.y) * h + kInset;
      const double vx = w * a.handleX, vy = -h * a.handleY;
      const auto consider = [&](double cx, double cy, int part) {
        const int d = distance(cx - x, cy - y);
        if (d < best) {
          best = d;
          hoverPart = part;
          hoverIndex = i;
        }
      };
      if (i < n - 1)
        consider(px + vx, py + vy, kForwardHandle);
      if (i > 0)
        consider(px - vx, py - vy, kBackHandle);
      consider(px, py, i > 0 && i < n - 1 ? kMiddleAnchor : kEndAnchor);
    }
  }
  if (hoverPart != oldPart || hoverIndex != oldIndex)
    procPaint();
}

void EffectTimeSettingControl::procMouseMove(int x, int y)
{
  lastX_ = x;
  lastY_ = y;
  hitTest(x, y);
}

void EffectTimeSettingControl::scrub(int x)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!item || !object || !edit)
    return;
  const int start = object->startFrame, end = object->endFrame;
  // Reverses the plot's scale: on a plot 200 wide, x 60 in an object from 0 to 100 is 50 * 100 /
  // 200, frame 25. Positions in the margin are clamped to the object's ends.
  const double offset = std::round(double(x - kInset) * (end - start) / std::max(plotWidth, 1));
  const int frame = int(std::clamp(start + offset, double(start), double(end)));
  edit->setCursorFrame(frame);
}

void EffectTimeSettingControl::procLButtonDown(int x, int y)
{
  if (!item || dragPart != kNone)
    return;
  pressX_ = lastX_ = x;
  pressY_ = lastY_ = y;
  // Trusts the hover of the last hitTest instead of testing again; the index is checked because
  // the anchors may have been reloaded since.
  if (hoverPart != kNone && hoverIndex >= 0 && hoverIndex < int(anchors.size())) {
    dragPart = hoverPart;
    dragIndex = hoverIndex;
    savedAnchor = anchors[size_t(dragIndex)];
    if (mouse)
      mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
    // The effect is pushed once, before the first move, so the whole drag can be undone in one
    // step.
    if (Undo::UndoService* undo = Undo::UndoService::Get()) {
      undo->beginStep();
      undo->pushEffectUpdate(effect);
      stepOpen_ = true;
    }
    return;
  }
  // The origin 0, 0 makes procMouseDrag receive positions in the control, which scrub needs, while
  // an anchor drag receives distances from the press.
  if (mouse)
    mouse->captureMouse(0, 0, Window::MouseCursor::Arrow);
  scrub(x);
}

void EffectTimeSettingControl::procMouseDrag(int dx, int dy)
{
  if (dragPart != kNone) {
    lastX_ = pressX_ + dx;
    lastY_ = pressY_ + dy;
    moveControlAnchor(dx, dy);
    return;
  }
  lastX_ = dx;
  lastY_ = dy;
  scrub(dx);
}

// Also called by setTarget, clearTarget and the destructor, so an open step is committed however
// the drag ends. Without a drag it changes nothing.
void EffectTimeSettingControl::endDrag()
{
  dragPart = kNone;
  dragIndex = -1;
  if (stepOpen_) {
    stepOpen_ = false;
    if (Undo::UndoService* undo = Undo::UndoService::Get())
      undo->commitStep();
  }
}

void EffectTimeSettingControl::procKeyRelease() { procMouseRelease(); }

void EffectTimeSettingControl::procMouseRelease()
{
  if (dragPart == kNone)
    return;
  endDrag();
  // The hover stood still during the drag, so it is found again at the last position.
  hitTest(lastX_, lastY_);
}

void EffectTimeSettingControl::procContextMenu(int x, int y)
{
  const bool target = item != nullptr;
  // Copied now, because the hover can change before the entry is chosen.
  const int index = hoverIndex;
  const bool middle = target && hoverPart == kMiddleAnchor;
  Window::PopupMenu menu;
  const double w = std::max(plotWidth, 1), h = std::max(plotHeight, 1);
  // Turns the click into plot fractions: x 110 on a plot 200 wide gives 0.5, and y is flipped. The
  // limit of 1 for w and h avoids a division by zero.
  menu.insertItem(L"制御点を追加", [this, x, y, w, h] { addControlAnchor((x - kInset) / w, 1 - (y - kInset) / h); })
      .setEnabled(target);
  menu.insertItem(L"制御点を削除", [this, index] { deleteControlAnchor(index); }).setEnabled(middle);
  menu.insertSeparator();
  menu.insertItem(L"コピー", [this] { copiedList = getControlPoints(); }).setEnabled(target);
  menu.insertItem(L"貼り付け", [this] { setControlPoints(copiedList); }).setEnabled(target);
  menu.insertSeparator();
  if (owner)
    owner->appendOptionEntries(menu);
  menu.show();
}

void EffectTimeSettingControl::procMove()
{
  // A control 220 wide leaves 200 for the plot. A tiny one can give zero or less, which is why the
  // code that divides by these sizes uses at least 1.
  plotWidth = full.width - 2 * kInset;
  plotHeight = full.height - 2 * kInset;
}

} // namespace Component
