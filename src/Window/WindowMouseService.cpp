/*
 * Routes the mouse, key, input method and file drop messages of the program's windows to the
 * registered input objects. procMessage picks a handler; mouse handlers find the object with
 * hitTest, which also takes the dispatch lock, and run its callback inside call, which gives the
 * lock back, so the two belong together. A press makes the object the press target, which then
 * receives the mouse wherever the pointer goes, until captureChanged. Keys and characters go to
 * focusObject instead. Callbacks request a cursor, and applyCursor passes it to the windows
 * afterwards.
 */
#include "Window/WindowMouseService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Setting/SettingService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/ToolTips.h"

namespace Window {
namespace {

WindowMouseService* g_instance = nullptr;

// Distance to the middle of the rectangle, used to break ties between equal priorities. For the
// rectangle 10, 20, 100, 40 the middle is (60, 40), so the point (70, 35) gives 10 + 5 = 15.
int manhattan(const Rect& r, int x, int y)
{
  return std::abs(x - (r.x + r.width / 2)) + std::abs(y - (r.y + r.height / 2));
}

} // namespace

WindowMouse::WindowMouse(WindowHandle w, Rect* r, int p)
    : mouse(WindowMouseService::Get()), rect(r), priority(p), window(w)
{
  // An object created while there is no service is not registered, and its destructor then has
  // nothing to undo.
  if (mouse)
    mouse->addMouse(this);
}

WindowMouse::~WindowMouse()
{
  if (mouse)
    mouse->removeMouse(this);
}

void WindowMouse::procImeResult(const std::wstring& text)
{
  // wide text is UTF-32 here; characters are handed on as UTF-16 units
  const std::u16string units = QString::fromStdWString(text).toStdU16String();
  // A character outside the basic plane arrives as two calls: U+1F600 gives D83D, then DE00.
  for (char16_t u : units)
    procChar(u);
}

// Returns false when the state already matches. The previous owner loses the focus through
// killFocus before this object is entered, because killFocus also detaches the input method and
// clears focusObject; the input method is attached last, for an object that asked for it.
bool WindowMouse::setFocus(bool on, bool wantsIme)
{
  if (!mouse || focused == on)
    return false;
  if (!on) {
    mouse->killFocus(nullptr);
    return true;
  }
  if (mouse->focusObject == this)
    return true;
  mouse->killFocus(nullptr);
  mouse->focusObject = this;
  focused = true;
  if (window)
    window->takeKeyboardFocus();
  if (wantsIme) {
    if (!mouse->imeAttached && window) {
      window->setInputMethod(true);
      mouse->imeAttached = true;
      mouse->imeWindow = window;
    }
  } else if (mouse->imeAttached) {
    if (mouse->imeWindow)
      mouse->imeWindow->setInputMethod(false);
    mouse->imeAttached = false;
  }
  return true;
}

WindowMouseService::WindowMouseService()
{
  g_instance = this;
  readMetrics();
  tickCount = [] {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  isKeyDown = [this](int vk) { return keyState(vk); };
  // Moving the pointer from the program is relied on only under X11; elsewhere a drag with a
  // hidden cursor follows the plain pointer movement.
  canWarpCursor = QGuiApplication::platformName() == "xcb";
  hideToolTipTracking = [] { ToolTips::hideTracking(); };
  hideToolTip = [] { ToolTips::hide(); };
}

void WindowMouseService::readMetrics()
{
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    dragWidth = std::max(1, settings->system.dragWidth);
    dragHeight = std::max(1, settings->system.dragHeight);
    doubleClickTime = settings->system.doubleClickTime;
  } else if (auto* hints = QGuiApplication::styleHints()) {
    dragWidth = dragHeight = std::max(1, hints->startDragDistance() < 2 ? 1 : hints->startDragDistance());
    doubleClickTime = hints->mouseDoubleClickInterval();
  }
}

WindowMouseService::~WindowMouseService()
{
  // Objects may outlive the service; the null pointer keeps their destructors from calling back
  // into it.
  for (WindowMouse* m : registry_)
    m->mouse = nullptr;
  if (g_instance == this)
    g_instance = nullptr;
}

WindowMouseService* WindowMouseService::Get() { return g_instance; }

void WindowMouseService::setKeyState(int vk, bool down)
{
  if (vk >= 0 && vk < 256)
    keys_[vk] = down;
}

bool WindowMouseService::keyState(int vk) const { return vk >= 0 && vk < 256 && keys_[vk]; }

void WindowMouseService::addMouse(WindowMouse* object) { registry_.push_back(object); }

// The last entry fills the gap, so the registry keeps no order. Each stored reference and each
// Watch on the object is cleared too, which lets code that is in the middle of a dispatch see that
// a callback destroyed it. Without a press target no drag can go on, so armed falls as well.
void WindowMouseService::removeMouse(WindowMouse* object)
{
  auto it = std::find(registry_.begin(), registry_.end(), object);
  if (it != registry_.end()) {
    *it = registry_.back();
    registry_.pop_back();
  }
  for (WindowMouse** ref : {&focusObject, &pressTarget, &hoveredObject, &dragOverObject, &keyHoldObject, &pickObject,
                            &lastLeftPressObject, &lastWheelObject})
    if (*ref == object)
      *ref = nullptr;
  for (Watch* watch : watches_)
    if (watch->object_ == object)
      watch->object_ = nullptr;
  if (!pressTarget)
    armed = false;
}

// Follows one object across callbacks: get() turns null once removeMouse has run for it. The Watch
// enters itself in the service's list for its lifetime.
WindowMouseService::Watch::Watch(WindowMouseService& service, WindowMouse* object) : service_(service), object_(object)
{
  service_.watches_.push_back(this);
}

WindowMouseService::Watch::~Watch() { std::erase(service_.watches_, this); }

template <class F>
void WindowMouseService::call(F&& f)
{
  // the lock stays held while the operation runs, so nested message loops find nothing
  struct Unlock {
    bool& lock;
    ~Unlock() { lock = false; }
  } unlock{dispatchLocked_};
  f();
}

WindowMouse* WindowMouseService::hitTest(WindowHandle window, int x, int y) { return hitTestIf(window, x, y, nullptr); }

// An existing press target wins regardless of window, position and predicate, so local coordinates
// may lie outside its rectangle. Otherwise the highest priority under the point wins, and among
// equals the one whose middle is nearer: distances 30 and 12 choose the second. Objects refused by
// the predicate are skipped before the comparison and shadow nothing. A non-null result has taken
// the dispatch lock, so the caller must go on to call, or later lookups find nothing.
WindowMouse* WindowMouseService::hitTestIf(WindowHandle window, int x, int y,
                                           const std::function<bool(WindowMouse*)>& pred)
{
  WindowMouse* result = pressTarget;
  if (!result) {
    WindowMouse* best = nullptr;
    int bestDistance = 0;
    for (WindowMouse* m : registry_) {
      if (m->window != window || !m->hitTestable || !m->rect || !m->rect->contains(x, y))
        continue;
      if (pred && !pred(m))
        continue;
      const int d = manhattan(*m->rect, x, y);
      if (!best || m->priority > best->priority || (m->priority == best->priority && d < bestDistance)) {
        best = m;
        bestDistance = d;
      }
    }
    // a disabled object on top still shadows the objects below it
    result = best && best->enabled ? best : nullptr;
  }
  if (!result || dispatchLocked_)
    return nullptr;
  dispatchLocked_ = true;
  return result;
}

// Does nothing when next already has the focus. The focused flag falls before procKillFocus, so a
// setFocus(false) made from that callback returns at once. A key hold with the value 0x10000 is
// bound to the focus, not to a key, and ends here; keyHoldObject is cleared before its callback so
// that the callback can start a new hold.
bool WindowMouseService::killFocus(WindowMouse* next)
{
  if (!focusObject || focusObject == next)
    return false;
  WindowMouse* old = focusObject;
  if (old->focused) {
    old->focused = false;
    old->procKillFocus(next);
  }
  if (imeAttached) {
    if (imeWindow)
      imeWindow->setInputMethod(false);
    imeAttached = false;
  }
  focusObject = nullptr;
  if (keyHoldObject && keyHoldKey == 0x10000) {
    WindowMouse* h = keyHoldObject;
    keyHoldObject = nullptr;
    h->procKeyRelease();
  }
  requestedCursor = defaultCursor;
  applyCursor();
  return true;
}

void WindowMouseService::clearHover()
{
  if (!hoveredObject)
    return;
  WindowMouse* h = hoveredObject;
  hoveredObject = nullptr;
  if (h->hovered) {
    h->hovered = false;
    h->procMouseLeave();
    if (h->window)
      h->window->trackMouse(false);
  }
}

// Meant to be called from a press callback, with x and y local to the press target. The origin is
// kept in window coordinates, from which mouseMove computes the drag distance: a target at (100,
// 50) pressed at (5, 8) gives the origin (105, 58), and a move to (125, 60) is reported as (20,
// 2).
void WindowMouseService::captureMouse(int x, int y, MouseCursor cursor)
{
  if (pressTarget) {
    pressTarget->pressed = true;
    armed = true;
    dragging = false;
    originX = x + (pressTarget->rect ? pressTarget->rect->x : 0);
    originY = y + (pressTarget->rect ? pressTarget->rect->y : 0);
  } else if (!armed) {
    return;
  }
  requestedCursor = cursor;
  if (cursor == MouseCursor::Hidden)
    savedCursorPos = QCursor::pos();
}

// Ends the press early. The target stays in pressTarget until captureChanged, but with pressed off
// it gets no further drag, button-up or release callback from this press.
void WindowMouseService::releaseMouse()
{
  if (!pressTarget)
    return;
  pressTarget->pressed = false;
  if (armed) {
    armed = false;
    pressTarget->procMouseCancel();
  }
  requestedCursor = defaultCursor;
}

void WindowMouseService::mouseTaken()
{
  // Remembered for rightUp, which then reports the release as handled.
  pressTaken = true;
  if (pressTarget)
    captureChanged();
}

// Ends a running pick, press and hover first, so the picking object is the one left in charge of
// the mouse. From here mouseMove just records the position, and the next left press goes to
// endPick.
void WindowMouseService::startPickColor(WindowMouse* object)
{
  if (pickObject == object)
    return;
  cancelPick();
  if (pressTarget) {
    WindowMouse* t = pressTarget;
    t->pressed = false;
    pressTarget = nullptr;
    t->procMouseRelease();
  }
  armed = false;
  clearHover();
  pickObject = object;
  requestedCursor = MouseCursor::Cursor130;
  applyCursor();
}

void WindowMouseService::cancelPick()
{
  if (!pickObject)
    return;
  WindowMouse* p = pickObject;
  pickObject = nullptr;
  requestedCursor = defaultCursor;
  p->procPickColor(nullptr);
  applyCursor();
}

// Called on a left press and when a window is deactivated. The pixel is read at the last recorded
// pointer position; a null colour tells the object that the pick was cancelled, as it is for a
// click on the object itself. The colour array lives only during the callback.
void WindowMouseService::endPick(WindowHandle window)
{
  if (!pickObject)
    return;
  WindowMouse* p = pickObject;
  pickObject = nullptr;
  const bool inside = p->rect && p->rect->contains(lastMove.x, lastMove.y) && p->window == window;
  if (inside || !window) { // outside the object: the screen pixel under the cursor
    p->procPickColor(nullptr);
  } else {
    const QPoint sp = window->screenFromClient(QPoint(lastMove.x, lastMove.y));
    // A screen that cannot be read (no permission, a compositor that forbids grabs) gives no
    // pixel: the pick counts as cancelled, never as black.
    QImage px;
    if (grabPixel)
      px = grabPixel(sp);
    else if (QScreen* screen = QGuiApplication::screenAt(sp))
      px = screen->grabWindow(0, sp.x(), sp.y(), 1, 1).toImage();
    if (px.isNull() || px.width() < 1 || px.height() < 1) {
      p->procPickColor(nullptr);
    } else {
      const QColor c = px.pixelColor(0, 0);
      const unsigned char rgb[3] = {uchar(c.red()), uchar(c.green()), uchar(c.blue())};
      p->procPickColor(rgb);
    }
  }
  requestedCursor = defaultCursor;
  applyCursor();
}

// One hold at a time: a second request is refused until the first has ended.
bool WindowMouseService::holdKey(WindowMouse* object, int key)
{
  if (keyHoldObject)
    return false;
  keyHoldObject = object;
  keyHoldKey = key;
  return true;
}

void WindowMouseService::checkKeyHold()
{
  if (!keyHoldObject)
    return;
  // A focus-bound hold ends when no object has the focus, an ordinary one when its key no longer
  // reads as down.
  const bool ended = keyHoldKey == 0x10000 ? focusObject == nullptr : !isKeyDown(keyHoldKey);
  if (ended) {
    WindowMouse* h = keyHoldObject;
    keyHoldObject = nullptr;
    h->procKeyRelease();
  }
}

void WindowMouseService::applyCursor()
{
  if (requestedCursor == appliedCursor)
    return;
  appliedCursor = requestedCursor;
  // every window of the program keeps the cursor until the next change
  ProgramWindow::setCursorForAll(cursorShape(appliedCursor));
}

void WindowMouseService::replacePressTarget(WindowMouse* object)
{
  if (object == pressTarget)
    return;
  if (pressTarget && pressTarget->pressed) {
    WindowMouse* old = pressTarget;
    old->pressed = false;
    // Cleared before the callback, so that a lookup made from it does not find the old target
    // again.
    pressTarget = nullptr;
    old->procMouseRelease();
  }
  armed = false;
  pressTarget = object;
}

void WindowMouseService::pressPrologue(WindowHandle window, const Message& msg)
{
  if (hideToolTipTracking)
    hideToolTipTracking();
  if (window && !window->hasKeyboardFocus())
    window->takeKeyboardFocus();
  const uint64_t now = tickCount();
  // A double click leaves the time of the first press in place, so a series is measured from its
  // start: with a limit of 500 ms, presses at 0, 300 and 600 ms give single, double, single.
  if (msg.id == lastPressId && now - lastPressTick < uint64_t(doubleClickTime) && msg.samePosition(lastPress)) {
    doubleClick = true;
  } else {
    lastPressId = msg.id;
    lastPressTick = now;
    lastPress = msg;
    doubleClick = false;
    // A press where no move was seen first gets a made-up move, so the hover state matches the
    // pointer before the object is pressed.
    if (!haveLastMove || !msg.samePosition(lastMove)) {
      Message move = msg;
      move.id = WM_MOUSEMOVE;
      mouseMove(window, move);
    }
  }
  pressX = msg.x;
  pressY = msg.y;
  pressTick = now;
  pressTaken = false;
  // A press answers the rest that led to it: no hover tip of the object comes after the click
  // (it would replace what the click showed) until the pointer moves onto something else.
  if (window)
    window->trackMouse(false);
}

bool WindowMouseService::leftDown(WindowHandle window, const Message& msg)
{
  if (pickObject) {
    endPick(window);
    return false;
  }
  pressPrologue(window, msg);
  if (altLeftClickToRightClick && keyState(VK_MENU)) {
    Message r = msg;
    r.id = WM_RBUTTONDOWN;
    return rightDown(window, r);
  }
  WindowMouse* found = hitTest(window, msg.x, msg.y);
  lastLeftPressObject = found;
  bool handled = false;
  call([&] {
    // killFocus and the press callback run object code that may destroy the target, so it is read
    // anew through the Watch at each step.
    Watch object(*this, found);
    killFocus(object.get());
    replacePressTarget(object.get());
    if (object.get() && !object.get()->pressed)
      object.get()->procLButtonDown(msg.x - object.get()->rect->x, msg.y - object.get()->rect->y);
    applyCursor();
    // The press counts as handled if the object is pressed afterwards, which captureMouse brings
    // about. A second button on a pressed object gets no callback but is handled too.
    handled = object.get() && object.get()->pressed;
  });
  return handled;
}

bool WindowMouseService::rightDown(WindowHandle window, const Message& msg)
{
  WindowMouse* found = hitTestIf(window, msg.x, msg.y, [](WindowMouse* m) { return m->takesRightButton; });
  bool handled = false;
  call([&] {
    Watch object(*this, found);
    rightPressTookFocus = killFocus(object.get());
    replacePressTarget(object.get());
    if (object.get() && !object.get()->pressed)
      object.get()->procRButtonDown(msg.x - object.get()->rect->x, msg.y - object.get()->rect->y);
    applyCursor();
    handled = object.get() && object.get()->pressed;
  });
  return handled;
}

bool WindowMouseService::leftUp(WindowHandle window, const Message& msg)
{
  WindowMouse* object = hitTest(window, msg.x, msg.y);
  bool handled = false;
  call([&] {
    if (object && object->pressed) {
      // Read before the callback, which may start another capture and reset the flag. The result
      // tells whether the press became a drag, and procMouseRelease follows from captureChanged if
      // the object is still pressed.
      const bool dragged = dragging;
      object->procLButtonUp(msg.x - object->rect->x, msg.y - object->rect->y);
      applyCursor();
      handled = dragged;
    }
  });
  captureChanged(); // the capture ends with the button
  return handled;
}

bool WindowMouseService::rightUp(WindowHandle window, const Message& msg)
{
  WindowMouse* object = hitTestIf(window, msg.x, msg.y, [](WindowMouse* m) { return m->takesRightButton; });
  bool handled = false;
  call([&] {
    if (object && object->pressed) {
      const bool dragged = dragging;
      object->procRButtonUp(msg.x - object->rect->x, msg.y - object->rect->y);
      applyCursor();
      handled = dragged;
    }
  });
  captureChanged();
  if (rightPressTookFocus) {
    rightPressTookFocus = false;
    return true; // no context menu after a right press that took the focus away
  }
  if (pressTaken) {
    pressTaken = false;
    return true; // nor after one whose menu took the mouse
  }
  return handled;
}

void WindowMouseService::captureChanged()
{
  if (pressTarget && pressTarget->pressed) {
    WindowMouse* t = pressTarget;
    t->pressed = false;
    pressTarget = nullptr;
    t->procMouseRelease();
  }
  // Also drops a target that was not pressed, such as one left behind by releaseMouse.
  pressTarget = nullptr;
  armed = false;
  requestedCursor = defaultCursor;
  applyCursor();
}

bool WindowMouseService::mouseMove(WindowHandle window, const Message& msg)
{
  if (!haveLastMove || !msg.samePosition(lastMove)) {
    if (hideToolTipTracking)
      hideToolTipTracking();
  }
  if (armed && requestedCursor == MouseCursor::Hidden && dragging && canWarpCursor) {
    // only the horizontal movement is kept; the pointer goes back where the drag hid it
    const QPoint now = QCursor::pos();
    if (now != savedCursorPos) {
      // Shifting the origin keeps the distance although the pointer is put back: hidden at 500 and
      // moved to 507, originX falls by 7, so the next move at the old place reports 7 more. That
      // move passes the test above, since the pointer is back at the saved position.
      originX += savedCursorPos.x() - now.x();
      QCursor::setPos(savedCursorPos);
      return true;
    }
  }
  // A repeated position is dropped except during a hidden drag, where the pointer returns to the
  // same place while originX has changed.
  if (!armed || requestedCursor != MouseCursor::Hidden) {
    if (haveLastMove && msg.samePosition(lastMove))
      return true;
  }
  lastMove = msg;
  haveLastMove = true;
  if (pickObject)
    return true;
  if (armed) {
    if (!dragging) {
      const int dx = std::abs(msg.x - pressX), dy = std::abs(msg.y - pressY);
      if (dx == 0 && dy == 0)
        return true;
      // Small movements are ignored for the length of a double click. With limits of 4 pixels and
      // 500 ms, (2, 1) after 200 ms is no drag, (4, 0) starts one at once, and after 600 ms a
      // single pixel is enough.
      if (dx < dragWidth && dy < dragHeight && tickCount() - pressTick < uint64_t(doubleClickTime))
        return true;
      dragging = true;
    }
    WindowMouse* object = hitTest(window, msg.x, msg.y);
    call([&] {
      if (object && object->pressed)
        object->procMouseDrag(msg.x - originX, msg.y - originY);
      applyCursor();
    });
    return true;
  }
  // Back to the default first, so a cursor requested by one object does not stay when the next
  // requests none.
  requestedCursor = defaultCursor;
  WindowMouse* found = hitTest(window, msg.x, msg.y);
  bool handled = false;
  call([&] {
    Watch watch(*this, found);
    if (watch.get() != hoveredObject) {
      // The old object is left before the new one is entered; either callback may destroy the new
      // object, hence the repeated reads of the Watch.
      clearHover();
      if (!watch.get()) {
        applyCursor();
        return;
      }
      hoveredObject = watch.get();
      watch.get()->hovered = true;
      watch.get()->procMouseEnter();
      if (watch.get() && watch.get()->window)
        watch.get()->window->trackMouse(true);
    }
    WindowMouse* object = watch.get();
    if (!object) {
      applyCursor();
      return;
    }
    object->procMouseMove(msg.x - object->rect->x, msg.y - object->rect->y);
    applyCursor();
    handled = true;
  });
  return handled;
}

bool WindowMouseService::dragMessage(WindowHandle window, const Message& msg)
{
  DropRecord* record = msg.drop;
  if (msg.id == WM_DRAGLEAVE) {
    if (dragOverObject) {
      WindowMouse* d = dragOverObject;
      dragOverObject = nullptr;
      d->procDragLeave();
    }
    return true;
  }
  if (!record || record->files.empty())
    return true;
  // Drop positions come in screen coordinates and are converted before the lookup.
  QPoint p(record->x, record->y);
  if (window)
    p = window->clientFromScreen(p);
  WindowMouse* object = hitTestIf(window, p.x(), p.y(), [](WindowMouse* m) { return m->takesFileDrop; });
  call([&] {
    if (msg.id == WM_DROP && hideToolTip)
      hideToolTip();
    // The previous object is told to leave when another object, or none, is under the pointer.
    if (object != dragOverObject) {
      if (hideToolTip)
        hideToolTip();
      if (dragOverObject)
        dragOverObject->procDragLeave();
      dragOverObject = object;
    }
    if (!object)
      return;
    const int lx = p.x() - object->rect->x, ly = p.y() - object->rect->y;
    if (msg.id == WM_DRAGOVER) {
      if (object->procDragOver(lx, ly, *record)) {
        record->accepted = 1;
        if (window && !window->isActiveWindow())
          window->activateWindow();
      }
    } else if (object->procDrop(lx, ly, *record)) {
      record->accepted = 1;
    }
  });
  return true;
}

bool WindowMouseService::shortcutKey(int key)
{
  if (shortcutKeyDown)
    return shortcutKeyDown(key);
  Shortcut* table = Shortcut::Get();
  return table ? table->procKeyDown(key) : false;
}

bool WindowMouseService::procMessage(WindowHandle window, const Message& msg)
{
  switch (msg.id) {
  case WM_LBUTTONDOWN:
    return leftDown(window, msg);
  case WM_LBUTTONUP:
    return leftUp(window, msg);
  case WM_RBUTTONDOWN:
    cancelPick();
    pressPrologue(window, msg);
    return rightDown(window, msg);
  case WM_RBUTTONUP:
    return rightUp(window, msg);
  case WM_CAPTURECHANGED:
    captureChanged();
    return true;
  case WM_CONTEXTMENU: {
    cancelPick();
    WindowMouse* object = hitTestIf(window, msg.x, msg.y, [](WindowMouse* m) { return m->takesContextMenu; });
    call([&] {
      if (object)
        object->procContextMenu(msg.x - object->rect->x, msg.y - object->rect->y);
    });
    return true;
  }
  case WM_MOUSEMOVE:
    return mouseMove(window, msg);
  case WM_MOUSEHOVER:
    if (hoveredObject && !hoveredObject->pressed)
      hoveredObject->procMouseHover();
    return true;
  case WM_MOUSELEAVE:
  case WM_NCMOUSEMOVE:
    clearHover();
    // Forgetting the position lets a return to the same point count as a move and restore the
    // hover.
    haveLastMove = false;
    return true;
  case WM_MOUSEWHEEL: {
    const uint64_t now = tickCount();
    // Each delivered wheel step renews the time, so a gesture lasts until a pause longer than
    // doubleClickTime. Meanwhile the predicate below accepts just the object that began it, so
    // scrolling does not pass to whatever comes under the pointer.
    const bool gesture = lastWheelObject && now - lastWheelTick <= uint64_t(doubleClickTime);
    WindowMouse* object = nullptr;
    if (gesture && lastWheelObject->enabled && lastWheelObject->procWheelQuery() && !dispatchLocked_) {
      // a scrolling gesture stays with its object until it pauses
      object = lastWheelObject;
      // This path skips the lookup, so it takes the lock itself; call releases it.
      dispatchLocked_ = true;
    } else {
      object = hitTestIf(window, msg.x, msg.y, [&](WindowMouse* m) {
        return m->takesWheel && m->procWheelQuery() && (m == lastWheelObject || !gesture);
      });
    }
    call([&] {
      killFocus(object);
      if (object) {
        lastWheelObject = object;
        lastWheelTick = now;
        object->procMouseWheel(msg.x - object->rect->x, msg.y - object->rect->y, msg.delta);
      }
      applyCursor();
    });
    return true;
  }
  case WM_KEYDOWN: {
    setKeyState(msg.key, true);
    cancelPick();
    // An arrow key turns the press into a drag without the distance test, and the pressed object
    // may consume a key before the focus object sees it.
    if (armed && pressTarget) {
      if (msg.key >= VK_LEFT && msg.key <= VK_DOWN)
        dragging = true;
      if (pressTarget->procDragKey(msg.key))
        return true;
    }
    // A focus object replaces the shortcut table: a key it does not handle is not offered to the
    // shortcuts from here.
    if (focusObject) {
      const bool handled = focusObject->procKeyDown(msg.key);
      applyCursor();
      return handled;
    }
    return shortcutKey(msg.key);
  }
  case WM_SYSKEYDOWN:
    setKeyState(msg.key, true);
    cancelPick();
    // Bypasses the focus object. The result is kept because the WM_SYSCHAR that follows has to
    // give the same answer.
    lastSysKeyResult = shortcutKey(msg.key);
    return lastSysKeyResult;
  case WM_SYSCHAR:
    return lastSysKeyResult;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    setKeyState(msg.key, false);
    if (keyHoldObject && keyHoldKey == msg.key) {
      WindowMouse* h = keyHoldObject;
      keyHoldObject = nullptr;
      h->procKeyRelease();
    }
    return false;
  case WM_CHAR: {
    const bool handled = focusObject ? focusObject->procChar(msg.key) : false;
    applyCursor();
    return handled;
  }
  // A non-zero delta means activation. Deactivation finishes a running colour pick with the pixel
  // at the last recorded position.
  case WM_ACTIVATE:
    if (msg.delta)
      checkKeyHold();
    else
      endPick(window);
    return false;
  case WM_KILLFOCUS:
    killFocus(nullptr);
    return true;
  case WM_IME_STARTCOMPOSITION:
    // Composition without a focus object that accepts it detaches the input method.
    if ((!focusObject || !focusObject->procFocusIme()) && imeAttached) {
      if (window)
        window->setInputMethod(false);
      imeAttached = false;
    }
    return false;
  case WM_IME_COMPOSITION:
    if (focusObject && imeAttached && !msg.text.empty())
      focusObject->procImeResult(msg.text);
    return false;
  case WM_IME_CHAR:
    return true;
  case WM_DRAGOVER:
  case WM_DROP:
  case WM_DRAGLEAVE:
    return dragMessage(window, msg);
  default:
    return false;
  }
}

} // namespace Window
