#pragma once
// An input object: a rectangle inside one program window with a priority and flags, reached by
// the input dispatcher in coordinates local to the rectangle. No input object is a widget.
#include <string>

#include "Window/Message.h"

namespace Window {

class WindowMouseService;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class WindowMouse {
public:
  // Registers with the process-wide dispatcher.
  WindowMouse(WindowHandle window, Rect* rect, int priority);
  // Unregisters, so that no reference to the object remains in the dispatcher.
  virtual ~WindowMouse();
  WindowMouse(const WindowMouse&) = delete;
  WindowMouse& operator=(const WindowMouse&) = delete;

  virtual void procMouseMove(int x, int y) {}
  virtual void procMouseDrag(int dx, int dy) {}
  virtual void procMouseCancel() {}
  virtual bool procDragKey(int key) { return false; }
  virtual void procKeyRelease() {}
  virtual void procLButtonDown(int x, int y) {}
  virtual void procLButtonUp(int x, int y) {}
  virtual void procRButtonDown(int x, int y) {}
  virtual void procRButtonUp(int x, int y) {}
  virtual void procMouseEnter() {}
  virtual void procMouseLeave() {}
  virtual void procMouseRelease() {}
  virtual void procMouseWheel(int x, int y, int delta) {}
  virtual bool procWheelQuery() { return true; }
  virtual bool procKeyDown(int key) { return false; }
  virtual bool procChar(int unit) { return false; }
  // Each UTF-16 unit of the result as a character, in order.
  virtual void procImeResult(const std::wstring& text);
  virtual void procKillFocus(WindowMouse* next) {}
  virtual void procContextMenu(int x, int y) {}
  virtual bool procFocusIme() { return false; }
  virtual bool procDragOver(int x, int y, DropRecord& record) { return false; }
  virtual bool procDrop(int x, int y, DropRecord& record) { return false; }
  virtual void procDragLeave() {}
  virtual void procPickColor(const unsigned char* rgb) {}
  virtual void procMouseHover() {}
  // The text the input method is composing (empty when the composition ends) and its cursor;
  // shown by the focus object until the result arrives.
  virtual void procImePreedit(const std::wstring& text, int cursor) {}
  // Where the input method places its windows: the caret box in client pixels; false for none.
  virtual bool imeCursorRect(Rect& rect) { return false; }

  // Takes or gives up the keyboard focus; wantsIme attaches the input method while focused.
  bool setFocus(bool on, bool wantsIme = false);

  bool pressed = false;
  bool hovered = false;
  bool focused = false;
  bool enabled = true;
  bool hitTestable = true; // also the shown flag of controls
  bool takesContextMenu = false;
  bool takesRightButton = false;
  bool takesWheel = false;
  bool takesFileDrop = false;

  WindowMouseService* mouse;
  Rect* rect;
  int priority;
  WindowHandle window;
};

} // namespace Window
