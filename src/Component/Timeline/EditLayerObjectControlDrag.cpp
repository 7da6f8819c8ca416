// Object moves, edge and mid-point drags: one undo step per gesture, one update section per step,
// snapping, collision fitting and auto-scroll.
#include <QPoint>
#include <algorithm>
#include <cmath>

#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectEvent.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

// The largest int. Last frames are held to one less, so that the frame after the end, used for
// right edges and snapping, still fits an int.
constexpr int64_t kFrameLimit = 2147483647;

// The sign is written separately and the digits come from the absolute value, so -1.5 gives
// -00:01.50. Hundredths are cut off, not rounded.
std::wstring formatLength(double t)
{
  const double a = std::fabs(t);
  wchar_t text[64];
  swprintf(text, 64, L"%ls%02d:%02d.%02d", t < 0 ? L"-" : L"", int(a) / 60, int(a) % 60, int(int64_t(a * 100) % 100));
  return text;
}

// Numbers the borders of an object from 0, its start, to one more than its mid-point count, the
// frame after its end. With start 100, offsets 20 and 50 and end 199, border 2 is frame 150 and
// border 3 is frame 200.
int64_t pointFrame(const Edit::Object& o, int k)
{
  if (k < 1)
    return o.startFrame;
  if (k > int(o.sections.size()))
    return int64_t(o.endFrame) + 1;
  return int64_t(o.startFrame) + o.sections[k - 1];
}

} // namespace

void EditLayerObjectControl::startDrag(DragKind kind, int x, int y)
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  // The target and the objects are copied at the press, so later changes of hover or selection
  // don't alter what is being dragged. They are set before beginDrag because its time tip reads
  // them.
  drag.grabbed = hover.object;
  drag.grabbedPart = hover.part;
  drag.grabbedMidPoint = hover.midPoint;
  drag.objects = s->selection.objects;
  beginDrag(kind, x, y);
  Undo::UndoService* undo = edit->getUndoService();
  if (undo) {
    // The objects are handed to the undo step before the first change, while they still hold the
    // values that an undo has to bring back.
    undo->beginStep();
    for (const auto& o : drag.objects)
      undo->pushObjectUpdate(o);
  }
  // The block stays as it was at the press. moveSelection adds the distance moved so far to it.
  drag.range = DragBlock::of(drag.objects);
  // With Shift, a press to the left of the mid-point moves the part of the object before it (1),
  // and a press on or to the right of it moves the part after it (2). In both modes the point
  // moves too.
  if (kind == DragMid && shiftHeld() && hover.part == MidPoint && drag.grabbed)
    drag.shiftMode = x < owner->xOf(pointFrame(*drag.grabbed, hover.midPoint)) ? 1 : 2;
  edgeFrames.clear();
  // The edges before the drag are kept in the order of drag.objects, because notifyEdgeChange
  // pairs the two lists by index.
  if (kind == DragLeft || kind == DragRight)
    for (const auto& o : drag.objects)
      edgeFrames.push_back(kind == DragLeft ? o->startFrame : o->endFrame);
}

// ---- snapping ----------------------------------------------------------------------------------

void EditLayerObjectControl::snapDelta(int& change) const
{
  const Edit::Scene* s = scene();
  if (!s || !drag.grabbed || !edit || !edit->LayerObjectMoveSnap)
    return;
  // The reach is 8 pixels in frames plus one: 9 frames at zoom 10000, 17 at zoom 5000. If the
  // start would land on 107 and a target lies at 110, the distance 3 is within 9 and a change of 7
  // becomes 10.
  const int t = 80000 / std::max(s->zoom.value(), 1) + 1;
  const Edit::Object& g = *drag.grabbed;
  auto tryPoint = [&](int64_t point, int& best) {
    return findSnapTarget(TimelineGeometry::clampInt(point + change), best);
  };
  int best = t;
  bool found = false;
  switch (drag.kind) {
  case Move: {
    int a = t;
    const bool fa = tryPoint(g.startFrame, a);
    // The end of the object gets the distance found for the start as its reach, so it wins only
    // when it is strictly closer to a target.
    int b = fa ? std::abs(a) : t;
    const bool fb = tryPoint(int64_t(g.endFrame) + 1, b);
    if (fb) {
      best = b;
      found = true;
    } else if (fa) {
      best = a;
      found = true;
    }
    break;
  }
  case DragLeft:
    found = tryPoint(g.startFrame, best);
    break;
  case DragRight:
    found = tryPoint(int64_t(g.endFrame) + 1, best);
    break;
  case DragMid:
    found = tryPoint(pointFrame(g, drag.grabbedMidPoint), best);
    break;
  default:
    return;
  }
  if (found && std::abs(best) < t)
    change = TimelineGeometry::clampInt(int64_t(change) + best);
}

// On entry best is the reach; on success it becomes the signed distance from f to the nearest
// target, and otherwise it is left alone. A target must be strictly closer than the reach, so of
// two equally near ones the first found stays.
bool EditLayerObjectControl::findSnapTarget(int f, int& best) const
{
  const Edit::Scene* s = scene();
  if (!s)
    return false;
  int64_t c = std::abs(int64_t(best));
  int64_t target = 0;
  bool found = false;
  auto consider = [&](int64_t g) {
    const int64_t d = std::llabs(g - f);
    if (d < c) {
      c = d;
      target = g;
      found = true;
    }
  };
  for (int layer = 0; layer <= s->getHighestLayer() && c > 0; ++layer) {
    const Edit::LayerEntry& entry = s->getLayerEntry(layer);
    // The reach shrinks with each closer target, so later layers are searched over a narrower
    // span, and the search stops once a target lies exactly on f.
    const int64_t from = int64_t(f) - c;
    for (size_t i = entry.lowerBound(TimelineGeometry::clampInt(from)); i < entry.objects.size() && c > 0; ++i) {
      const Edit::Object& o = *entry.objects[i];
      // Leaving the loop here relies on the layer's objects being ordered by start frame.
      if (o.startFrame > int64_t(f) + c)
        break;
      // Selected objects move with the drag, and the grabbed one would otherwise snap to its own
      // borders.
      if (o.selected)
        continue;
      consider(o.startFrame);
      for (int b : o.sections)
        consider(int64_t(o.startFrame) + b);
      // The frame after the end is the target, so a snapped object starts right behind its
      // neighbour without overlapping its last frame.
      consider(int64_t(o.endFrame) + 1);
    }
  }
  if (owner->setting.TempoGrid) {
    const int g = nearestTempoLine(f);
    if (g >= 0)
      consider(g);
  }
  if (c > 0)
    consider(s->cursorFrame);
  if (found)
    best = TimelineGeometry::clampInt(target - f);
  return found;
}

int EditLayerObjectControl::nearestTempoLine(int f) const
{
  const Edit::Scene* s = scene();
  if (!s)
    return -1;
  const double r = s->videoRate, sc = s->videoScale, bpm = s->tempoBeatPerMinute;
  // Written as negated comparisons so that NaN is turned away along with zero and negative values
  // before the division.
  if (!(r * 60 > 0) || !(sc * bpm > 0))
    return -1;
  // Frames per beat: at rate 30, scale 1 and 120 beats per minute this is 1800 / 120 = 15. With no
  // offset, frame 50 then lies nearest to the line at 45.
  const double L = r * 60 / (sc * bpm);
  const double F0 = r * s->tempoOffsetTime / sc;
  const TimelineGeometry g = owner->geometry();
  auto nearest = [&](double step) {
    const double v = std::round((f - F0) / step) * step + F0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  // Beat lines count only if they are more than 5 pixels apart. Closer ones give way to bar lines,
  // tempoBeatTime beats apart, and if those are too dense as well the result is -1.
  auto wide = [&](double step) { return int64_t(g.xOf(int64_t(step + F0))) - g.xOf(int64_t(F0)) > 5; };
  if (wide(L))
    return nearest(L);
  const double bar = s->tempoBeatTime * L;
  if (bar > 0 && wide(bar))
    return nearest(bar);
  return -1;
}

// ---- moves -------------------------------------------------------------------------------------

void EditLayerObjectControl::dragMove(int x, int y)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  const TimelineGeometry g = owner->geometry();
  const int lh = std::max(owner->layerHeight, 1);
  // Both changes are measured from the layer and frame reached so far, not from the press.
  int layerChange = TimelineGeometry::clampInt(int64_t(y - 3) / lh + s->displayLayer - drag.layer);
  int frameChange = TimelineGeometry::clampInt(int64_t(g.frameAt(x)) - drag.total);
  snapDelta(frameChange);
  if (shiftHeld()) {
    const int64_t F = drag.total + frameChange - drag.pressFrame;
    const int64_t N = int64_t(drag.layer) + layerChange - drag.pressLayer;
    // Shift holds the move to one direction, chosen by the larger pixel distance from the press.
    // At zoom 10000 and layer height 24, 2 layers (48 pixels) beat 30 frames (30 pixels), and the
    // frame change then leads back to the press frame. The choice is made anew at each step, so
    // the direction can switch during the drag.
    if (std::llabs(N) * lh > (std::llabs(F) * g.zoom + 5000) / 10000)
      frameChange = TimelineGeometry::clampInt(drag.pressFrame - drag.total);
    else
      layerChange = drag.pressLayer - drag.layer;
  }
  // auto-scroll, straight into the scene
  const int height = full.height, width = full.width;
  if (y < 0)
    s->displayLayer = std::max(0, s->displayLayer + y / lh);
  else if (y >= height - lh)
    s->displayLayer = std::min(s->displayLayer + 1 + (y - lh - height) / lh,
                               std::max(s->displayLayer, std::max(0, owner->layerRange - owner->visibleLayers)));
  if (x < 0)
    s->displayFrame = int(std::max<int64_t>(0, s->displayFrame - g.framesFor(-int64_t(x))));
  else if (x >= width)
    s->displayFrame = int(std::min<int64_t>(int64_t(s->displayFrame) + g.framesFor(int64_t(x) - width + 1),
                                            std::max(0, owner->frameRange - owner->visibleFrames)));
  moveSelection(layerChange, frameChange);
  // moveSelection has replaced both values with what was applied. Adding the requested values
  // instead would put its idea of the block's position out of step with the objects.
  drag.layer += layerChange;
  drag.total += frameChange;
}

// Moves the dragged objects as one block and returns the applied changes through its parameters.
// The limits come first, then fitMove looks for a place without collision, and then the objects
// are written. The caller must add the results to drag.layer and drag.total, because the present
// position is worked out from them.
void EditLayerObjectControl::moveSelection(int& L, int& F)
{
  Edit::Scene* s = scene();
  if (!s || !edit || drag.objects.empty()) {
    L = F = 0;
    return;
  }
  // the block where it is now
  const int64_t D0 = int64_t(drag.layer) - drag.pressLayer;
  const int64_t G0 = drag.total - drag.pressFrame;
  const int64_t lastLayer = drag.range.lastLayer + D0, firstLayer = drag.range.firstLayer + D0;
  const int64_t firstFrame = drag.range.firstFrame + G0;
  const int layerLimit = std::min(owner->layerRange, EditComponent::kLayerRangeLimit);
  // The outer maximum turns a downward request into 0 when the block is already at or past the
  // last allowed layer, where the bare minimum could turn it into an upward move.
  if (L > 0)
    L = int(std::max<int64_t>(0, std::min<int64_t>(L, layerLimit - 1 - lastLayer)));
  if (L < 0)
    L = int(std::max<int64_t>(L, -firstLayer));
  if (F < 0)
    F = int(std::max<int64_t>(F, -firstFrame));
  const int64_t lastFrame = drag.range.lastFrame + G0;
  if (F > 0)
    F = int(std::min<int64_t>(F, kFrameLimit - 1 - lastFrame));
  if (L == 0 && F == 0)
    return;
  const int limitedF = F;
  int64_t adjust = 0;
  for (;;) {
    // If the block fits nowhere on the wanted layers, the layer change shrinks by one towards 0
    // and the full frame change is tried again. A change of 3 is thus tried as 3, 2, 1 and 0, and
    // if 0 fails too nothing moves.
    if (fitMove(*s, drag.range, int(D0 + L), G0 + F, s->displayFrame, owner->visibleFrames, adjust)) {
      F = TimelineGeometry::clampInt(int64_t(F) + adjust);
      // The correction from fitMove can reach further left than the limit applied above, so frame
      // 0 is enforced again.
      if (firstFrame + F < 0)
        F = int(-firstFrame);
      break;
    }
    if (L == 0) {
      F = 0;
      // Nothing was moved, but dragMove may have scrolled the scene's view values directly, so the
      // view is still brought to them.
      owner->scrollTo(s->displayLayer, s->displayFrame);
      return;
    }
    L += L > 0 ? -1 : 1;
    F = limitedF;
  }
  if (L == 0 && F == 0) {
    owner->scrollTo(s->displayLayer, s->displayFrame);
    return;
  }
  const int lastFrameBefore = s->getLastFrame();
  {
    // The braces end the update section before the last frame is compared and the view refreshed
    // below.
    Edit::UpdateSection section(*edit);
    section.updateLayers = true;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
    for (const auto& o : drag.objects) {
      if (o->layerIndex < 0)
        continue;
      if (L != 0)
        s->setObjectLayer(o, o->layerIndex + L);
      o->startFrame += F;
      o->endFrame += F;
      s->markObjectChanged(*o);
    }
  }
  // Repainting one row is enough when the block sits on a single layer and stays there, the
  // scene's last frame is unchanged and no control object is selected.
  const bool whole = L != 0 || drag.range.firstLayer != drag.range.lastLayer || s->getLastFrame() != lastFrameBefore ||
                     s->selection.controlObjectSelected;
  owner->refreshView(whole ? -1 : drag.objects.front()->layerIndex);
}

// ---- edges -------------------------------------------------------------------------------------

int EditLayerObjectControl::clampLeftEdge(const Edit::Object& o, int change) const
{
  const Edit::Scene* s = scene();
  if (change < 0) {
    // To the left the edge stops right behind the nearest object that ends before this one: with a
    // neighbour ending at 79 and a start at 100, a change of -30 becomes -20.
    int floor = 0;
    if (s) {
      const Edit::LayerEntry& entry = s->getLayerEntry(o.layerIndex);
      for (const auto& other : entry.objects)
        if (other.get() != &o && other->endFrame < o.startFrame)
          floor = std::max(floor, other->endFrame + 1);
    }
    return int(std::max<int64_t>(change, int64_t(floor) - o.startFrame));
  }
  // To the right at least one frame has to remain, and the first mid-point must stay at offset 1
  // or more. With a first offset of 20 the start can move by 19.
  const int room = o.sections.empty() ? o.endFrame - o.startFrame : o.sections.front() - 1;
  return std::min(change, std::max(room, 0));
}

int EditLayerObjectControl::clampRightEdge(const Edit::Object& o, int change) const
{
  const Edit::Scene* s = scene();
  if (change > 0) {
    // The whole layer is scanned for the nearest object behind this one, and the edge stops one
    // frame before its start. Without such an object the frame limit applies.
    int64_t ceiling = kFrameLimit - 1;
    if (s) {
      const Edit::LayerEntry& entry = s->getLayerEntry(o.layerIndex);
      for (const auto& other : entry.objects)
        if (other.get() != &o && other->startFrame > o.endFrame)
          ceiling = std::min<int64_t>(ceiling, int64_t(other->startFrame) - 1);
    }
    return int(std::min<int64_t>(change, ceiling - o.endFrame));
  }
  // Shrinking stops one frame after the last mid-point: with start 100 and last offset 50 the end
  // can't go below 151. Without mid-points it stops at the start frame, which leaves an object of
  // one frame.
  const int64_t floor = o.sections.empty() ? o.startFrame : int64_t(o.startFrame) + o.sections.back() + 1;
  return int(std::max<int64_t>(change, floor - o.endFrame));
}

int EditLayerObjectControl::dragLeftEdge(int change) { return dragEdge(true, change); }

int EditLayerObjectControl::dragRightEdge(int change) { return dragEdge(false, change); }

int EditLayerObjectControl::dragEdge(bool left, int change)
{
  Edit::Scene* s = scene();
  if (!s || drag.objects.empty())
    return 0;
  auto clampEdge = [&](const Edit::Object& o, int c) { return left ? clampLeftEdge(o, c) : clampRightEdge(o, c); };
  const auto& first = drag.objects.front();
  // the first object's limits decide the change; the others follow as far as theirs allow
  change = clampEdge(*first, change);
  const int lastBefore = s->getLastFrame();
  if (change != 0) {
    Edit::UpdateSection section(*edit);
    section.updateLayers = true;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
    bool firstDone = false;
    for (const auto& o : drag.objects) {
      if (o->layerIndex < 0)
        continue;
      // The change for the first object has already been limited above. The others are limited
      // again, so one with less room stops earlier while the rest go on.
      const int c = firstDone ? clampEdge(*o, change) : change;
      firstDone = true;
      if (left) {
        // the mid-points keep their frames
        o->startFrame += c;
        // Offsets count from the start, so they shrink as it moves right: start 100 with offset 20
        // becomes 105 with offset 15, still frame 120.
        for (int& b : o->sections)
          b -= c;
      } else {
        o->endFrame += c;
      }
      s->markObjectChanged(*o);
    }
  }
  const bool whole = drag.objects.size() > 1 || s->selection.controlObjectSelected || s->getLastFrame() != lastBefore;
  owner->refreshView(whole ? -1 : first->layerIndex);
  showEdgeTime();
  // The first object's change goes back to applyFrameStep and into drag.total, even if other
  // objects moved less.
  return change;
}

int EditLayerObjectControl::dragMidPoint(int change)
{
  Edit::Scene* s = scene();
  if (!s || drag.objects.size() != 1 || drag.grabbedMidPoint < 1)
    return 0;
  const auto o = drag.objects.front();
  const int k = drag.grabbedMidPoint;
  const int n = int(o->sections.size());
  if (k > n)
    return 0;
  const int64_t point = int64_t(o->startFrame) + o->sections[k - 1];
  const int64_t previous = k == 1 ? o->startFrame : int64_t(o->startFrame) + o->sections[k - 2];
  // A mid-point keeps at least one frame of distance from its neighbours. With start 100 and
  // offsets 20 and 50, point 1 at frame 120 can move from -19 to +29.
  int64_t lo = previous + 1 - point;
  int64_t hi = k < n ? int64_t(o->startFrame) + o->sections[k] - 1 - point : int64_t(o->endFrame) - 1 - point;
  const Edit::LayerEntry& entry = s->getLayerEntry(o->layerIndex);
  // In the Shift modes one side of the object moves along, so the limit on that side comes from
  // frame 0 or the neighbouring object instead of the next mid-point. The limit on the other side
  // stays.
  if (drag.shiftMode == 1) {
    lo = -int64_t(o->startFrame);
    for (const auto& other : entry.objects)
      if (other != o && other->endFrame < o->startFrame)
        lo = std::max<int64_t>(lo, int64_t(other->endFrame) + 1 - o->startFrame);
  } else if (drag.shiftMode == 2) {
    hi = 2000000000;
    for (const auto& other : entry.objects)
      if (other != o && other->startFrame > o->endFrame)
        hi = std::min<int64_t>(hi, int64_t(other->startFrame) - o->endFrame - 1);
    hi = std::min<int64_t>(hi, kFrameLimit - 1 - o->endFrame);
  }
  // std::clamp needs a lower bound that is not above the upper one, and the inner maximum ensures
  // it when there is no room at all.
  change = int(std::clamp<int64_t>(change, lo, std::max(lo, hi)));
  if (change == 0)
    return 0;
  const int lastBefore = s->getLastFrame();
  {
    Edit::UpdateSection section(*edit);
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
    if (drag.shiftMode == 0) {
      o->sections[k - 1] += change;
    } else if (drag.shiftMode == 1) {
      // the start and mid-points 1..k move; later points keep their frames
      o->startFrame += change;
      // Points 1 to k move with the start because their offsets stay. With offsets 20 and 50, k =
      // 1 and a change of 5, the start goes from 100 to 105 and the offsets become 20 and 45, so
      // point 2 remains at frame 150.
      for (int i = k; i < n; ++i)
        o->sections[i] -= change;
      section.updateLayers = true;
      s->markObjectChanged(*o);
    } else {
      // Here the start stays, and point k, the later points and the end move together. The same
      // example gives offsets 25 and 55.
      for (int i = k - 1; i < n; ++i)
        o->sections[i] += change;
      o->endFrame += change;
      section.updateLayers = true;
      s->markObjectChanged(*o);
    }
  }
  owner->refreshView(s->getLastFrame() != lastBefore || s->selection.controlObjectSelected ? -1 : o->layerIndex);
  showEdgeTime();
  return change;
}

// ---- time tip and edge events -------------------------------------------------------------------

void EditLayerObjectControl::showEdgeTime()
{
  const Edit::Scene* s = scene();
  if (!s || !owner->setting.ShowMoveObjectTime || !drag.grabbed || drag.grabbedPart == Body)
    return;
  const Edit::Object& o = *drag.grabbed;
  int64_t frame = o.startFrame;
  // The right edge is shown as the frame after the end, so the length in brackets counts the last
  // frame too.
  if (drag.kind == DragRight)
    frame = int64_t(o.endFrame) + 1;
  else if (drag.kind == DragMid)
    frame = pointFrame(o, drag.grabbedMidPoint);
  const double rate = std::max(s->videoRate, 1), scale = std::max(s->videoScale, 1);
  const std::wstring text = System::formatTimeHundredths(double(frame) * scale / rate) + L" ( " +
                            formatLength(double(frame - o.startFrame) * scale / rate) + L" )";
  const int x = owner->xOf(frame) + full.x;
  // Places the tip 3 pixels below the object's row, counted from the first displayed layer.
  const int y = full.y + (o.layerIndex - s->displayLayer + 1) * owner->layerHeight + 3;
  QPoint point(x, y);
  if (window)
    point = window->mapToGlobal(QPoint(x, y + window->clientTop()));
  Window::ToolTips::show(point, text, 0);
}

void EditLayerObjectControl::notifyEdgeChange()
{
  // The size check keeps the lists paired. After a mid-point drag or a move edgeFrames is empty
  // and nothing is sent.
  if (!edit || drag.objects.size() != edgeFrames.size() || edgeFrames.empty())
    return;
  Edit::UpdateSection section(*edit);
  for (size_t i = 0; i < drag.objects.size(); ++i) {
    const auto& o = drag.objects[i];
    if (o->chain.empty() || o->chain[0]->type != Effect::EffectType::Input)
      continue;
    Effect::EffectEvent event;
    event.code = drag.kind == DragLeft ? Effect::kStartFrameMoved : Effect::kEndFrameMoved;
    // The event points to the local section and to the object without owning them, so a handler
    // must not keep it after the call.
    event.section = &section;
    event.object = o.get();
    event.effect = o->chain[0];
    // Passes the edge frame from before the drag. The new one can be read from the object, which
    // has already been changed.
    event.argument.integer = edgeFrames[i];
    event.effect->itemEvent(event);
  }
}

} // namespace Component
