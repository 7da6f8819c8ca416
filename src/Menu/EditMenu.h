#pragma once
// The second top menu (編集): cursor moves, object commands, the selected frame range, walking
// the focus through the objects, undo and redo.
#include <string>

#include "Menu/MenuBase.h"

namespace Menu {

class EditMenu : public MenuBase, public MenuHolder<EditMenu> {
public:
  EditMenu() : MenuBase(Window::WindowMenuManager::Edit) {}
  void build() override;

  // The range from the cursor to the current end (or the last frame); the range from the
  // current start (or 0) to the cursor; no range. Each calls the range listeners when it changed.
  static void setRangeStart();
  static void setRangeEnd();
  static void clearRange();
  // The object at the cursor on the next layer that has one, wrapping round; the next and the
  // previous object on the focused object's layer (the cursor moves to its start).
  static void focusAtCursor();
  static void focusNext();
  static void focusPrevious();
  // The text of custom move A..D (seconds, or frames ending in "f").
  static std::wstring customMoveFrame(int index);
};

} // namespace Menu
