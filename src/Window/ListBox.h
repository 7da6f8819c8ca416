#pragma once
// The one drop-down list shared by every self-drawn combo; each item carries a function.
#include <QString>
#include <functional>
#include <map>

#include "Window/Message.h"

class QListWidget;

namespace Window {

class ListBox {
public:
  // Empties the list for a new opening (creates it on first use); the initial selection is -1.
  static void initialize();
  static int addItem(const QString& text, std::function<void()> function);
  static void setInitialSelection(int index);
  static void show(WindowHandle window, int x, int y, int width, int openerHeight, const void* owner);
  static void hide();
  static void choose();
  static void moveSelection(int delta);
  static bool isOpen();
  static bool isOpenFor(const void* owner);
  // Height of a list of that many items for a main window of that height.
  static int listHeight(int mainWindowHeight, int itemHeight, int count);

  static QListWidget* widget();
  // Events of the list widget (mouse, keys, focus) as the list reacts to them.
  static bool handleEvent(int id, int x, int y, bool ctrl, int key);
};

} // namespace Window
