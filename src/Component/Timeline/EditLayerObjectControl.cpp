/*
 * Turns mouse and key input over the timeline's object area into hover, focus, selection, view
 * changes and drags. A mouse move stores the object and part under the pointer in hover, and a
 * left press acts on that stored target instead of running a new hit test. The press sets
 * drag.kind, procMouseDrag picks its action from it, and release or cancel passes through endDrag
 * and finishDrag, which commits the undo step of an object drag. Object drags measure from
 * drag.total, the frame reached so far, which grows by the applied change and not by the requested
 * one.
 */
#include "Component/Timeline/EditLayerObjectControl.h"

#include <algorithm>
#include <cmath>

#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/TimeGaugeControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Window/ToolTips.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"

namespace Component {

EditLayerObjectControl::EditLayerObjectControl(EditComponent* o, Window::WindowControl* parent, int x)
    : WindowControlRenderTarget(parent, x, 0, 0, 0), owner(o), edit(Edit::EditService::Get())
{
  takesContextMenu = true;
  takesRightButton = true;
  takesWheel = true;
  takesFileDrop = true;
  onRowChanged = [this](int layer) { paintRow(layer); };
  if (eventService) {
    eventService->focusObject.add(eventOwner(), [this](const Event::EventService::ObjectPtr& object) {
      if (object == focus)
        return;
      // The new focus is stored before either row is painted, so both rows are drawn with the new
      // state.
      const auto old = focus;
      focus = object;
      repaintRowOf(old);
      repaintRowOf(focus);
    });
    eventService->sceneChanged.add(eventOwner(), [this](int) {
      // After a scene change the stored hover could name an object of the earlier scene, and a
      // press would then act on it. Dropping it makes the next mouse move find the target again.
      focus = scene() ? scene()->focusObject : nullptr;
      hover = {};
    });
    eventService->selectionChanged.add(eventOwner(), [this] { procPaint(); });
    eventService->waveformReady.add(eventOwner(), [this] { procPaint(); });
  }
}

EditLayerObjectControl::~EditLayerObjectControl() = default;

// The pointer is borrowed and null without an edit service or a current scene, so callers test it
// before use.
Edit::Scene* EditLayerObjectControl::scene() const { return edit ? edit->getCurrentScene().get() : nullptr; }

bool EditLayerObjectControl::ctrlHeld() const { return mouse && mouse->keyState(Window::VK_CONTROL); }
bool EditLayerObjectControl::shiftHeld() const { return mouse && mouse->keyState(Window::VK_SHIFT); }

void EditLayerObjectControl::claimCtrl()
{
  if (edit && edit->selectionGesture.claim)
    edit->selectionGesture.claim(this, Window::VK_CONTROL);
}

// A null object or one with a negative layer index has no row and is passed over, so callers can
// hand in an old hover or focus target unchecked.
void EditLayerObjectControl::repaintRowOf(const std::shared_ptr<Edit::Object>& object)
{
  if (object && object->layerIndex >= 0 && onRowChanged)
    onRowChanged(object->layerIndex);
}

// ---- hit tests ---------------------------------------------------------------------------------

std::shared_ptr<Edit::Object> EditLayerObjectControl::hitTest(int x, int y) const
{
  const Edit::Scene* s = scene();
  if (!s || y < 0)
    return nullptr;
  const TimelineGeometry g = owner->geometry();
  const int layer = g.layerAt(y);
  if (layer < 0 || layer >= s->getLayerCount())
    return nullptr;
  // The search spans 8 pixels to each side of the pointer, so the edge of a bar can be grabbed
  // from slightly outside it and a bar narrower than a pixel can still be hit.
  return s->getLayerEntry(layer).findObjectInRange(g.frameAt(x - 8), g.frameAt(x + 8));
}

// Gives the 1-based number of the mid-point within 8 pixels of x, or -1. Sections hold offsets
// from the start frame: with start 100 and offsets 20 and 50 the points lie at frames 120 and 150.
// In the section between them, frame 130 gives candidate 1 (10 frames away against 20) and frame
// 145 gives candidate 2 (5 against 25).
int EditLayerObjectControl::midPointAt(const Edit::Object& object, int x) const
{
  const int n = int(object.sections.size());
  if (n == 0)
    return -1;
  const TimelineGeometry g = owner->geometry();
  const int64_t f = g.frameAt(x);
  const int s = object.getSectionIndex(int(f));
  auto pointFrame = [&](int k) -> int64_t {
    if (k > n)
      return int64_t(object.endFrame) + 1;
    return int64_t(object.startFrame) + object.sections[k - 1];
  };
  // Before the first mid-point there is no point to the left to compare with, so point 1 is the
  // candidate.
  int candidate = 1;
  if (s > 0) {
    candidate = s;
    if (s < n && std::llabs(pointFrame(s + 1) - f) < std::llabs(pointFrame(s) - f))
      candidate = s + 1;
  }
  const int64_t frame = pointFrame(candidate);
  return frame >= g.frameAt(x - 8) && frame <= g.frameAt(x + 8) ? candidate : -1;
}

// Decides what a press at x would grab. The zones are 9 pixels from either edge, and a mid-point
// inside such a zone competes with the edge by pixel distance. Objects on a locked layer report
// Body, so their edges and mid-points can't be grabbed.
EditLayerObjectControl::Hit EditLayerObjectControl::hitPart(const Edit::Object& object, int x) const
{
  const Edit::Scene* s = scene();
  if (s && s->getLayerEntry(object.layerIndex).settings()->lock)
    return {Body, -1};
  const TimelineGeometry g = owner->geometry();
  const int m = midPointAt(object, x);
  // Both distances go negative when the pointer is outside the bar, which hitTest allows, and a
  // negative value still counts as being at that edge.
  const int64_t gl = int64_t(x) - g.xOf(object.startFrame);
  const int64_t hr = int64_t(g.xOf(int64_t(object.endFrame) + 1)) - x;
  if (gl < 9 || hr < 9) {
    // On a narrow bar both edges can be in reach and the nearer one is taken: 2 pixels from the
    // left and 4 from the right gives LeftEdge. Equal distances give RightEdge.
    if (m == -1)
      return {gl < hr ? LeftEdge : RightEdge, -1};
    const int64_t mf = int64_t(object.startFrame) + object.sections[m - 1];
    const int64_t e = std::llabs(int64_t(g.xOf(mf)) - x);
    if (gl < hr && gl < e)
      return {LeftEdge, -1};
    if (gl >= hr && hr < e)
      return {RightEdge, -1};
    // A mid-point exactly as far away as the edge wins, because the edge tests above ask for a
    // strictly smaller distance.
    return {MidPoint, m};
  }
  if (m != -1)
    return {MidPoint, m};
  return {Body, -1};
}

// ---- hover -------------------------------------------------------------------------------------

void EditLayerObjectControl::setHover(const std::shared_ptr<Edit::Object>& object, HitPart part, int midPoint)
{
  // The old row is painted separately only when the new object is on another row or there is none.
  // Within one row the single repaint below covers both objects.
  const auto old = hover.object;
  hover = {object, part, midPoint};
  if (old && (!object || old->layerIndex != object->layerIndex))
    repaintRowOf(old);
  repaintRowOf(object);
}

void EditLayerObjectControl::procMouseMove(int x, int y)
{
  // The position is stored with the visible offset added, unlike the x and y used for the hit test
  // below.
  owner->lastMouseX = visible.x + x;
  owner->lastMouseY = visible.y + y;
  const auto o = hitTest(x, y);
  if (!o) {
    if (hover.object)
      setHover(nullptr, Body, -1);
    return;
  }
  const Hit hit = hitPart(*o, x);
  // Comparing part and mid-point as well as the object avoids a repaint for each pixel moved, yet
  // still updates the row when the pointer goes from the body of a bar to its edge.
  if (o != hover.object || hit.part != hover.part || hit.midPoint != hover.midPoint) {
    setHover(o, hit.part, hit.midPoint);
    trackMouseLeave();
  }
  // With Ctrl held a press on an edge selects instead of resizing, so the resize cursor is not
  // requested.
  if (hit.part != Body && !ctrlHeld())
    mouse->requestedCursor = Window::MouseCursor::SizeWE;
}

void EditLayerObjectControl::procMouseLeave()
{
  if (hover.object)
    setHover(nullptr, Body, -1);
}

void EditLayerObjectControl::procMouseHover()
{
  const Edit::Scene* s = scene();
  if (!hover.object || !s || hover.object->chain.empty())
    return;
  const Edit::Object& o = *hover.object;
  Effect::EffectBase& first = *o.chain[0];
  const double rate = std::max(s->videoRate, 1), scale = std::max(s->videoScale, 1);
  // The end frame belongs to the object, hence the + 1: frames 0 to 59 at rate 30 and scale 1 last
  // 60 / 30 = 2 seconds, shown as 00:02.00. Minutes are not split into hours, so 3700 seconds read
  // 61:40.00.
  const double length = double(int64_t(o.endFrame) - o.startFrame + 1) * scale / rate;
  wchar_t lengthText[64];
  const double a = std::fabs(length);
  swprintf(lengthText, 64, L"%ls%02d:%02d.%02d", length < 0 ? L"-" : L"", int(a) / 60, int(a) % 60,
           int(int64_t(a * 100) % 100));
  const std::wstring text = Window::translate("Effect", first.displayName) + L" : " + first.getDisplayName() + L"\n" +
                            System::formatTimeHundredths(double(o.startFrame) * scale / rate) + L" ( " + lengthText +
                            L" )";
  Window::ToolTips::showAtCursor(text, -1);
}

// ---- selection commands ------------------------------------------------------------------------

namespace {

// Adds the matching objects of unlocked layers to the selection and leaves objects that are
// already selected alone. The gesture claim and the event follow once, after the loop, and also
// when nothing new matched but a selection was there before.
template <class Predicate>
void selectWhere(Edit::EditService& edit, Edit::Scene& scene, Window::WindowMouse* control, Predicate predicate)
{
  for (int layer = 0; layer <= scene.getHighestLayer(); ++layer) {
    const Edit::LayerEntry& entry = scene.getLayerEntry(layer);
    if (entry.settings()->lock)
      continue;
    for (const auto& object : entry.objects)
      if (!object->selected && predicate(*object))
        edit.selectObject(object, false);
  }
  if (!scene.selection.empty()) {
    if (edit.selectionGesture.claim)
      edit.selectionGesture.claim(control, Window::VK_CONTROL);
    if (edit.getEventService())
      edit.getEventService()->selectionChanged.call();
  }
}

} // namespace

void EditLayerObjectControl::selectAll()
{
  if (Edit::Scene* s = scene())
    selectWhere(*edit, *s, this, [](const Edit::Object&) { return true; });
}

void EditLayerObjectControl::selectStartingFromCursor()
{
  if (Edit::Scene* s = scene()) {
    const int cursor = s->cursorFrame;
    // An object that starts exactly on the cursor frame is included. One that starts earlier and
    // runs across the cursor is not.
    selectWhere(*edit, *s, this, [cursor](const Edit::Object& o) { return o.startFrame >= cursor; });
  }
}

void EditLayerObjectControl::selectEndingBeforeCursor()
{
  if (Edit::Scene* s = scene()) {
    const int cursor = s->cursorFrame;
    // The last frame may equal the cursor frame, so an object ending on the cursor is included.
    selectWhere(*edit, *s, this, [cursor](const Edit::Object& o) { return o.endFrame <= cursor; });
  }
}

// ---- presses -----------------------------------------------------------------------------------

void EditLayerObjectControl::procLButtonDown(int x, int y)
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  const bool ctrl = ctrlHeld();
  const bool doubleClick = mouse->doubleClick;
  // A hover target whose layer index has become negative is no longer on a layer, and the press is
  // then handled as one on empty space.
  const auto o = hover.object && hover.object->layerIndex >= 0 ? hover.object : nullptr;
  if (o) {
    if (!ctrl) {
      // A double click on the object that has the focus takes the focus away. Other presses
      // without Ctrl set it, on a single click only if SingleClickFocusLayerObject is on.
      if (!doubleClick || o != s->focusObject) {
        if (edit->SingleClickFocusLayerObject ? true : doubleClick)
          edit->setFocusObject(o);
      } else {
        edit->setFocusObject(nullptr);
        if (eventService)
          eventService->focusObject.call(nullptr);
      }
    } else if (doubleClick) {
      const Edit::LayerEntry& entry = s->getLayerEntry(o->layerIndex);
      for (const auto& other : entry.objects) {
        // Ctrl with a double click extends the selection along the layer: on the body it takes the
        // whole layer, on the left edge the objects that start earlier, on the right edge those
        // that end later. On a mid-point it adds nothing.
        const bool take = hover.part == Body || (hover.part == LeftEdge && other->startFrame < o->startFrame) ||
                          (hover.part == RightEdge && other->endFrame > o->endFrame);
        if (take)
          s->selection.addObjectGroup(other, *s);
      }
      if (!s->selection.empty()) {
        claimCtrl();
        if (eventService)
          eventService->selectionChanged.call();
      }
    }
    if (hover.part != Body && !ctrl) {
      mouse->captureMouse(0, 0, Window::MouseCursor::SizeWE);
      DragKind kind = hover.part == LeftEdge ? DragLeft : hover.part == RightEdge ? DragRight : DragMid;
      // The selection must be settled before startDrag, which copies it into drag.objects.
      // dragMidPoint works on exactly one object, so selectObject is called here even for a
      // selected one. An edge drag keeps an existing selection, which lets several objects be
      // resized together.
      if (kind == DragMid)
        edit->selectObject(o, true);
      else if (!o->selected)
        edit->selectObject(o, true);
      startDrag(kind, x, y);
      repaintRowOf(o);
      return;
    }
    mouse->captureMouse(0, 0, Window::MouseCursor::Arrow);
    // Must be read before selectObjectOrGroup, which may select the object. endDrag uses the
    // remembered pointer to deselect the object if the press turns out to be a click without a
    // drag.
    if (o->selected)
      s->selection.clickedSelectedObject = o.get();
    edit->selectObjectOrGroup(this, o, edit->ClickLayerObjectSelectGroup != 0);
    startDrag(Move, x, y);
    return;
  }
  if (ctrl) {
    mouse->captureMouse(0, 0, Window::MouseCursor::Arrow);
    claimCtrl();
    selectRect = {x, y, x, y, x, y, 0, 0};
    beginDrag(Rectangle, x, y);
    return;
  }
  if (y < 0 && s->selectFirstFrame >= 0 && s->selectLastFrame >= 0 && doubleClick && !shiftHeld()) {
    edit->setFrameRange(-1, -1);
    return;
  }
  mouse->captureMouse(0, 0, Window::MouseCursor::Arrow);
  beginDrag(Cursor, x, y);
  const TimelineGeometry g = owner->geometry();
  // A press above the rows passes -1 in place of a layer, as the cursor drag in procMouseDrag
  // does.
  if (owner->moveCursor(s->displayLayer, owner->autoScrollFrame(x), g.frameAt(x), y < 0 ? -1 : g.layerAt(y)))
    edit->setCursorFrame(s->cursorFrame);
}

void EditLayerObjectControl::procRButtonDown(int x, int y)
{
  // The press point is handed to captureMouse, where the left-button drags hand in 0, 0. Pan, Zoom
  // and Height then read the drag coordinates as distances from the press, while the other kinds
  // read them as positions.
  mouse->captureMouse(x, y, Window::MouseCursor::SizeAll);
  beginDrag(!ctrlHeld() ? Pan : x < 0 ? Height : Zoom, x, y);
}

// Records the view and the pointer at the press, so that later steps can be computed from the
// start of the gesture. It resets shiftMode, so startDrag has to choose that mode after this call.
void EditLayerObjectControl::beginDrag(DragKind kind, int x, int y)
{
  const Edit::Scene* s = scene();
  const TimelineGeometry g = owner->geometry();
  drag.kind = kind;
  drag.shiftMode = 0;
  drag.firstLayer = s ? s->displayLayer : 0;
  drag.firstFrame = s ? s->displayFrame : 0;
  drag.pressLayer = drag.layer = g.layerAt(y);
  drag.pressFrame = g.frameAt(x);
  drag.total = drag.pressFrame;
  drag.pressX = x;
  drag.pressY = y;
  drag.zoom = g.zoom;
  drag.layerHeight = owner->layerHeight;
  drag.clearAtRelease = false;
  // Relies on the order of the DragKind values. The tip reads drag.grabbed, which startDrag has
  // filled in before it calls here.
  if (kind >= DragLeft && kind <= DragMid)
    showEdgeTime();
}

// ---- drags -------------------------------------------------------------------------------------

void EditLayerObjectControl::procMouseDrag(int x, int y)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  const TimelineGeometry g = owner->geometry();
  switch (drag.kind) {
  case Move:
    if (drag.objects.empty()) {
      mouse->requestedCursor = Window::MouseCursor::No;
      return;
    }
    dragMove(x, y);
    return;
  case DragLeft:
  case DragRight:
  case DragMid: {
    int change = TimelineGeometry::clampInt(int64_t(g.frameAt(x)) - drag.total);
    snapDelta(change);
    applyFrameStep(change);
    return;
  }
  case Cursor: {
    const int f = g.frameAt(x);
    if (f == s->cursorFrame)
      return;
    if (owner->moveCursor(s->displayLayer, owner->autoScrollFrame(x), f, -1))
      edit->setCursorFrame(s->cursorFrame);
    return;
  }
  case Rectangle: {
    selectRect.dx = x - selectRect.pressX;
    selectRect.dy = y - selectRect.pressY;
    selectRect.left = std::min(x, selectRect.pressX);
    selectRect.right = std::max(x, selectRect.pressX);
    selectRect.top = std::min(y, selectRect.pressY);
    selectRect.bottom = std::max(y, selectRect.pressY);
    // The rectangle is cut to the visible area before it is turned into rows and frames. Touching
    // is enough to be selected: for frames 50 to 80 an object at 30 to 50 is taken and one at 81
    // to 90 is not. Shrinking the rectangle does not deselect here.
    const int top = std::max(selectRect.top, 0) / std::max(rowHeight, 1);
    const int bottom = std::min(selectRect.bottom, full.height) / std::max(rowHeight, 1);
    const int64_t from = s->displayFrame + g.framesFor(std::max(selectRect.left, 0));
    const int64_t to = s->displayFrame + g.framesFor(std::min(selectRect.right, full.width));
    for (int64_t layer = int64_t(s->displayLayer) + top; layer <= int64_t(s->displayLayer) + bottom; ++layer) {
      const Edit::LayerEntry& entry = s->getLayerEntry(int(std::min<int64_t>(layer, 1 << 30)));
      for (const auto& object : entry.objects)
        if (!object->selected && object->endFrame >= from && object->startFrame <= to)
          edit->selectObject(object, false);
    }
    if (eventService)
      eventService->selectionChanged.call();
    else
      procPaint();
    return;
  }
  case Pan: {
    const int layer = std::clamp<int64_t>(int64_t(drag.firstLayer) - y / std::max(owner->layerHeight, 1), 0,
                                          std::max(0, owner->layerRange - owner->visibleLayers));
    // At zoom 10000 a frame is one pixel wide, so dragging 100 pixels to the right at zoom 5000
    // goes back 200 frames. Counting from the view at the press keeps rounding errors from adding
    // up.
    const int64_t frames = int64_t(x) * 10000 / std::max(g.zoom, 1);
    const int frame = int(std::clamp<int64_t>(int64_t(drag.firstFrame) - frames, 0,
                                              std::max(0, owner->frameRange - owner->visibleFrames)));
    owner->scrollTo(layer, frame);
    return;
  }
  case Zoom: {
    // Zoom follows the ratio of the pointer position to the press position: from pixel 200 to 300
    // zoom 10000 becomes 15000. The clamp is done on the double, before the conversion to int, so
    // a huge ratio can't overflow.
    const int cx = drag.pressX + x, px = drag.pressX;
    const double z = std::round(double(drag.zoom) * std::max(cx, 1) / std::max(px, 1));
    const int zoom = int(std::clamp(z, double(Edit::FrameZoom::kMin), double(Edit::FrameZoom::kMax)));
    owner->setZoom(Edit::FrameZoom(zoom), drag.firstFrame, true);
    return;
  }
  case Height: {
    const int cy = drag.pressY + y, py = drag.pressY;
    owner->setLayerHeight(int(std::round(double(std::max(cy, 1)) / std::max(py, 1) * drag.layerHeight)));
    return;
  }
  default:
    return;
  }
}

// Common path of mouse steps and arrow keys. If a limit cuts a request of 20 frames to 5, total
// advances by 5, and the objects stay put until the pointer comes back past the frame they
// reached.
int64_t EditLayerObjectControl::applyFrameStep(int64_t change)
{
  int applied = 0;
  switch (drag.kind) {
  case DragLeft:
    applied = dragLeftEdge(int(change));
    break;
  case DragRight:
    applied = dragRightEdge(int(change));
    break;
  case DragMid:
    applied = dragMidPoint(int(change));
    break;
  case Move: {
    int layer = 0, f = int(change);
    moveSelection(layer, f);
    applied = f;
    break;
  }
  default:
    return 0;
  }
  drag.total += applied;
  return applied;
}

// Arrow keys nudge an object drag by one frame. They bypass snapDelta, which could otherwise pull
// a one-frame step back to the same target.
bool EditLayerObjectControl::procDragKey(int key)
{
  if (drag.kind < Move || drag.kind > DragMid)
    return false;
  if (key != Window::VK_LEFT && key != Window::VK_RIGHT)
    return false;
  applyFrameStep(key == Window::VK_LEFT ? -1 : 1);
  return true;
}

void EditLayerObjectControl::procMouseRelease()
{
  // For object drags endDrag already calls finishDrag, and the second call finds kind None and
  // commits nothing more. It is needed for the other kinds and when endDrag returns early.
  endDrag(true);
  finishDrag();
}

void EditLayerObjectControl::procMouseCancel()
{
  // Cancelling keeps the frames reached and commits their undo step. It differs from a release in
  // not asking for the selection to be cleared.
  endDrag(false);
  finishDrag();
}

void EditLayerObjectControl::procKeyRelease()
{
  // Ctrl let go while objects are dragged: the drag keeps its objects and ends at the release,
  // where the selection is let go as after any drag.
  if (drag.kind >= Move && drag.kind <= DragMid) {
    drag.clearAtRelease = true;
    return;
  }
  endDrag(true);
}

void EditLayerObjectControl::endDrag(bool clearSelection)
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  bool repaint = false;
  if (selectRect.dx != 0 && selectRect.dy != 0) {
    selectRect = {};
    repaint = true;
  }
  bool moved = false;
  if (drag.kind >= Move && drag.kind <= DragMid) {
    moved = mouse && mouse->dragging;
    // A press that did not become a drag on an object that was already selected takes that object
    // out of the selection.
    if (!moved && s->selection.clickedSelectedObject) {
      Edit::Object* toggled = s->selection.clickedSelectedObject;
      s->selection.clickedSelectedObject = nullptr;
      auto& list = s->selection.objects;
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == toggled; });
      if (it != list.end()) {
        (*it)->selected = false;
        list.erase(it);
        repaint = true;
      }
    }
    finishDrag();
  }
  // finishDrag leaves clearAtRelease as it is, so the flag set by procKeyRelease can still be read
  // here. The next beginDrag resets it.
  if (clearSelection || drag.clearAtRelease)
    edit->clearSelectionUnlessAdditive(this);
  if (moved && eventService)
    eventService->objectEdited.call(nullptr);
  else if (repaint)
    owner->refreshView(-1);
}

void EditLayerObjectControl::finishDrag()
{
  // The edge events go out first, while the undo step is still open and before the object and edge
  // lists they read are cleared.
  if (drag.kind == DragLeft || drag.kind == DragRight)
    notifyEdgeChange();
  if (drag.kind >= Move && drag.kind <= DragMid && edit && edit->getUndoService())
    edit->getUndoService()->commitStep();
  drag.kind = None;
  drag.objects.clear();
  drag.grabbed.reset();
  edgeFrames.clear();
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
}

void EditLayerObjectControl::procMouseWheel(int x, int, int delta)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  if (ctrlHeld()) {
    const Edit::FrameZoom zoom = Edit::FrameZoom::stepZoomLevel(s->zoom.value(), delta < 1 ? -1 : 1);
    owner->setZoom(zoom, owner->frameAt(x), false);
    return;
  }
  if (owner->setting.LayerWheelMode) {
    owner->scrollTo(
        std::clamp(s->displayLayer + (delta < 1 ? 1 : -1), 0, std::max(0, owner->layerRange - owner->visibleLayers)),
        s->displayFrame);
    return;
  }
  // A wheel step moves the view by 100 pixels' worth of frames: 100 frames at zoom 10000, 200 at
  // zoom 5000.
  const int64_t step = 1000000 / std::max(s->zoom.value(), 1);
  const int64_t first = int64_t(s->displayFrame) + (delta < 1 ? step : -step);
  owner->scrollTo(s->displayLayer,
                  int(std::clamp<int64_t>(first, 0, std::max(0, owner->frameRange - owner->visibleFrames))));
}

} // namespace Component
