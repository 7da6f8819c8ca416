#pragma once
// The input dispatcher: the registry of every input object and the rules by which mouse,
// keyboard, IME, focus and drop messages of every program window reach them: hit testing by
// priority, press capture with drag detection, double clicks, hover, wheel routing, held keys,
// colour picking and the cursor.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

#include "Window/Message.h"
#include "Window/MouseCursor.h"
#include "Window/WindowMouse.h"

namespace Window {

class WindowMouseService {
public:
  WindowMouseService();
  ~WindowMouseService();
  // Takes the drag and double-click metrics from the settings service (or the style hints).
  void readMetrics();
  WindowMouseService(const WindowMouseService&) = delete;
  WindowMouseService& operator=(const WindowMouseService&) = delete;

  static WindowMouseService* Get();
  // The process-wide instance with a holder count; release destroys it at zero.
  static WindowMouseService& acquire();
  static void release();

  bool procMessage(WindowHandle window, const Message& msg);

  void addMouse(WindowMouse* object);
  void removeMouse(WindowMouse* object);
  bool killFocus(WindowMouse* next);
  void clearHover();
  void captureMouse(int x, int y, MouseCursor cursor);
  void releaseMouse();
  // A popup that takes the mouse (a menu, a drop-down list) opens: the release of the press that
  // opened it goes to the popup, so the press ends here, as when another window takes the capture.
  // Held on, it would take the next click wherever it lands.
  void popupTakesMouse();
  void startPickColor(WindowMouse* object);
  // Registers a held key (0x10000 = held while the object has the focus).
  bool holdKey(WindowMouse* object, int key);
  void checkKeyHold();
  void applyCursor();

  // Hit tests take the dispatch lock; release it when the operation is done.
  WindowMouse* hitTest(WindowHandle window, int x, int y);
  WindowMouse* hitTestIf(WindowHandle window, int x, int y, const std::function<bool(WindowMouse*)>& pred);
  void unlock() { dispatchLocked_ = false; }

  // The requested cursor may be set by any object during a dispatch.
  MouseCursor defaultCursor = MouseCursor::Arrow;
  MouseCursor requestedCursor = MouseCursor::Arrow;
  MouseCursor appliedCursor = MouseCursor::Arrow;

  WindowHandle mainWindow = nullptr;
  WindowMouse* focusObject = nullptr;
  WindowMouse* pressTarget = nullptr;
  WindowMouse* hoveredObject = nullptr;
  WindowMouse* dragOverObject = nullptr;
  WindowMouse* keyHoldObject = nullptr;
  int keyHoldKey = 0;
  WindowMouse* pickObject = nullptr;
  WindowMouse* lastLeftPressObject = nullptr;
  bool imeAttached = false;
  WindowHandle imeWindow = nullptr;
  bool armed = false;
  bool dragging = false;
  int originX = 0, originY = 0;
  bool doubleClick = false;
  bool rightPressTookFocus = false;
  bool lastSysKeyResult = false;

  // Metrics and the environment (settable by the settings service and by tests).
  int dragWidth = 4, dragHeight = 4;
  int doubleClickTime = 500;
  std::function<uint64_t()> tickCount;         // milliseconds
  std::function<bool(int vk)> isKeyDown;       // current state of a key
  std::function<bool(int vk)> shortcutKeyDown; // the shortcut table's key handling
  std::function<void()> hideToolTipTracking;
  std::function<void()> hideToolTip;
  // The screen pixel at a point for colour picks (empty: the screen's own grab); a null image
  // is a pick that could not read the screen.
  std::function<QImage(QPoint)> grabPixel;
  bool altLeftClickToRightClick = false;
  // Hidden-cursor drags put the pointer back after each move where the platform can move it
  // (X11); elsewhere the drag follows the pointer plainly.
  bool canWarpCursor = false;
  QPoint savedCursorPos;

  const std::vector<WindowMouse*>& registry() const { return registry_; }

  // Key state tracked from the key messages (what GetKeyState would answer).
  void setKeyState(int vk, bool down);
  bool keyState(int vk) const;

private:
  bool shortcutKey(int key);
  void pressPrologue(WindowHandle window, const Message& msg);
  bool mouseMove(WindowHandle window, const Message& msg);
  bool leftDown(WindowHandle window, const Message& msg);
  bool rightDown(WindowHandle window, const Message& msg);
  bool leftUp(WindowHandle window, const Message& msg);
  bool rightUp(WindowHandle window, const Message& msg);
  void captureChanged();
  void endPick(WindowHandle window);
  void cancelPick();
  bool dragMessage(WindowHandle window, const Message& msg);
  void replacePressTarget(WindowMouse* object);
  // Runs an operation of an object found by a hit test and frees the dispatch lock afterwards.
  template <class F>
  void call(F&& f);

  // An object a dispatch works on, null from the moment it is removed: a handler may delete its
  // own object (a press on a group tab rebuilds the placement), and nothing may touch it after.
  class Watch {
  public:
    Watch(WindowMouseService& service, WindowMouse* object);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    WindowMouse* get() const { return object_; }

  private:
    friend class WindowMouseService;
    WindowMouseService& service_;
    WindowMouse* object_;
  };
  std::vector<Watch*> watches_;

  std::vector<WindowMouse*> registry_;
  bool dispatchLocked_ = false;
  int lastPressId = 0;
  uint64_t lastPressTick = 0;
  Message lastPress;
  Message lastMove;
  bool haveLastMove = false;
  uint64_t lastWheelTick = 0;
  WindowMouse* lastWheelObject = nullptr;
  int pressX = 0, pressY = 0; // the press point in window pixels
  uint64_t pressTick = 0;
  std::vector<bool> keys_ = std::vector<bool>(256, false);
};

} // namespace Window
