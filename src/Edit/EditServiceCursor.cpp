// The cursor, the frame range, the focused object and the selection of the current scene. None of
// these opens an update section: they change the scene directly and call the listeners themselves.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <regex>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"

namespace Edit {
namespace {

// Both go to selectionGesture.claim as its second argument. kWhileFocused lies beyond 16 bits, so
// no key code such as kCtrlKey can equal it.
constexpr int kCtrlKey = 17;
constexpr int kWhileFocused = 0x10000;

} // namespace

// Listeners hear the clamped frame even when it did not change, unlike in setCursorLayer. With a
// last frame of 99, a request for 150 lands on 99.
void EditService::setCursorFrame(int frame)
{
  Scene& scene = *currentScene_;
  // The inner max keeps the upper bound from going below 0, for which std::clamp is undefined.
  const int f = std::clamp(frame, 0, std::max(scene.getLastFrame(), 0));
  scene.cursorFrame = f;
  if (eventService_)
    eventService_->cursorFrame.call(f);
  const auto focus = scene.focusObject;
  // Both end frames belong to the object: a focus spanning 10 to 20 stays at 20, and at 21 its
  // layer is searched. A gap there leaves the focus as it was.
  if (!MoveFrameFollowFocusObject || !focus || (focus->startFrame <= f && f <= focus->endFrame))
    return;
  const auto next = scene.getLayerEntry(focus->layerIndex).findObjectAt(f);
  if (next && next != focus) {
    scene.assignFocus(next);
    if (eventService_)
      eventService_->focusObject.call(next);
  }
}

bool EditService::setCursorLayer(int layer)
{
  Scene& scene = *currentScene_;
  const int l = std::clamp(layer, 0, std::max(scene.getLayerCount() - 1, 0));
  if (l == scene.cursorLayer)
    return false;
  scene.cursorLayer = l;
  if (eventService_)
    eventService_->cursorLayer.call(l);
  return true;
}

// The pair is stored as given, without clamping or ordering. False means that nothing changed and
// no listener was called.
bool EditService::setFrameRange(int first, int last)
{
  Scene& scene = *currentScene_;
  if (scene.selectFirstFrame == first && scene.selectLastFrame == last)
    return false;
  scene.selectFirstFrame = first;
  scene.selectLastFrame = last;
  showFrameRange();
  return true;
}

void EditService::showFrameRange()
{
  if (frameRangeRedraw)
    frameRangeRedraw();
  if (eventService_)
    eventService_->selectRange.call(currentScene_->selectFirstFrame, currentScene_->selectLastFrame);
}

void EditService::setFocusObject(const std::shared_ptr<Object>& object)
{
  Scene& scene = *currentScene_;
  if (scene.focusObject == object)
    return;
  scene.assignFocus(object);
  if (eventService_)
    eventService_->focusObject.call(object);
}

// A plain number is seconds, one ending in f is frames: at 30000/1001 "10" gives 299.7, rounded to
// 300, while "10f" gives 10. Text that does not match moves nothing.
void EditService::parseFrameAmount(const std::wstring& text, int direction)
{
  static const std::wregex pattern(L"^([0-9]+)([.]?[0-9]+|f)?$");
  std::wsmatch match;
  if (!std::regex_match(text, match, pattern))
    return;
  // 64-bit throughout: a typed amount may be far beyond any frame number.
  long long amount = 0;
  if (match[2].matched && match[2].str() == L"f") {
    // wcstoll sets errno on overflow but does not reset it on success, so a stale ERANGE would
    // reject a valid amount.
    errno = 0;
    amount = std::wcstoll(match[1].str().c_str(), nullptr, 10);
    if (errno == ERANGE || amount > static_cast<long long>(UINT_MAX))
      return;
  } else {
    const Scene& scene = *currentScene_;
    const double frames = std::wcstod(text.c_str(), nullptr) * scene.videoRate / scene.videoScale;
    // Checked before llround, whose result is unspecified out of range. A scale of 0 gives
    // infinity or NaN and ends here too.
    if (!std::isfinite(frames) || std::fabs(frames) > static_cast<double>(INT_MAX))
      return;
    amount = std::llround(frames);
  }
  const long long target = static_cast<long long>(currentScene_->cursorFrame) + direction * amount;
  if (target < INT_MIN || target > INT_MAX)
    return;
  setCursorFrame(static_cast<int>(target));
}

// False for null or an object already selected. With notify off the listeners are not called, so
// the caller has to tell them.
bool EditService::selectObject(const std::shared_ptr<Object>& object, bool notify)
{
  if (!object || object->selected)
    return false;
  Scene& scene = *currentScene_;
  scene.selection.addObject(object, scene);
  if (notify && eventService_)
    eventService_->selectionChanged.call();
  return true;
}

void EditService::clearSelection(bool notify)
{
  Selection& selection = currentScene_->selection;
  if (selection.empty())
    return;
  selection.clear();
  if (notify && eventService_)
    eventService_->selectionChanged.call();
}

void EditService::selectObjectOrGroup(Window::WindowMouse* control, const std::shared_ptr<Object>& object,
                                      bool withGroup)
{
  if (!object)
    return;
  if (withGroup) {
    Scene& scene = *currentScene_;
    // When the group adds nothing, neither the listeners nor the claim below are reached.
    if (!scene.selection.addObjectGroup(object, scene))
      return;
    if (eventService_)
      eventService_->selectionChanged.call();
  } else if (!selectObject(object, true)) {
    return;
  }
  if (selectionGesture.claim)
    selectionGesture.claim(control, kCtrlKey);
}

void EditService::clearSelectionUnlessAdditive(Window::WindowMouse* control)
{
  if (currentScene_->selection.empty())
    return;
  // The selection lives while Ctrl is held, or while an input object holds the keyboard focus;
  // the control then owns that hold.
  const SelectionGesture& gesture = selectionGesture;
  // Without a claim callback nothing can own the hold, so the selection is cleared. A claim
  // refused while Ctrl is down also clears it: the focus hold is tried only without Ctrl.
  if (gesture.claim) {
    const bool ctrl = gesture.ctrlHeld && gesture.ctrlHeld();
    if (ctrl && gesture.claim(control, kCtrlKey))
      return;
    if (!ctrl && gesture.focusHeld && gesture.focusHeld() && gesture.claim(control, kWhileFocused))
      return;
  }
  clearSelection(true);
}

} // namespace Edit
