// The editor's mouse, wheel, edit menu and input-method handling.
#include <QGuiApplication>
#include <QInputMethod>
#include <cmath>

#include "Control/Clamp.h"
#include "Control/EditControl.h"
#include "Control/EditScrollBarControl.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMouseService.h"

namespace Control {
// Only a focused editor asks for the text cursor.
void EditControl::procMouseMove(int, int)
{
  if (focused && mouse)
    mouse->requestedCursor = Window::MouseCursor::IBeam;
}

void EditControl::procLButtonDown(int x, int y)
{
  takeFocus(true);
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::IBeam);
  // The point comes relative to the visible part and is kept relative to the full box: with
  // visible.x 30 and full.x 10, an x of 5 is stored as 25.
  pressX_ = x + visible.x - full.x;
  pressY_ = y + visible.y - full.y;
  // Adding the scroll and taking off the 4 pixel margin undoes the drawing origin set in
  // procPaint.
  setCaretPosition(getTextPosition(pressX_ + scrollX - 4, pressY_ + scrollY - 4));
  if (mouse && mouse->doubleClick) {
    selectWord(caret);
  } else if (mouse && mouse->keyState(Window::VK_SHIFT)) {
    spanSelection();
  } else {
    // A plain click moves the anchor to the caret and so empties the selection; with Shift the old
    // anchor is kept for spanSelection.
    anchor = caret;
    selectionStart = selectionEnd = caret;
  }
  updateImePosition();
  procPaint();
}

void EditControl::procMouseDrag(int dx, int dy)
{
  // The press point stays fixed during a drag, so dx and dy count from the press, not from the
  // last move.
  const int x = pressX_ + dx, y = pressY_ + dy;
  autoScroll(x, y);
  // autoScroll gets the raw point, which may lie outside the box; the caret look-up gets it
  // clamped, with the scroll values read after autoScroll.
  const int cx = clampRange(x, 0, full.width), cy = clampRange(y, 0, full.height);
  setCaretPosition(getTextPosition(cx + scrollX - 4, cy + scrollY - 4));
  spanSelection();
  procPaint();
}

void EditControl::procRButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  Window::PopupMenu menu;
  insertEditMenu(menu);
  menu.show();
}

void EditControl::insertEditMenu(Window::BaseMenu& menu)
{
  // The items send control characters (24 is Ctrl+X, 3 is Ctrl+C) to procChar. They hold this
  // editor's pointer, so the menu must not outlive it.
  auto send = [this](int unit) { return [this, unit] { procChar(unit); }; };
  if (hasSelection()) {
    menu.insertItem(L"切り取り", send(24));
    menu.insertItem(L"コピー", send(3));
  }
  menu.insertItem(L"貼り付け", send(22));
  if (hasSelection())
    menu.insertItem(L"削除", send(127));
  else
    menu.insertItem(L"すべてを選択", send(1));
}

void EditControl::procMouseWheel(int x, int y, int delta)
{
  if (scrollBar)
    scrollBar->procMouseWheel(x + visible.x - scrollBar->visible.x, y + visible.y - scrollBar->visible.y, delta);
}

void EditControl::procMouseHover()
{
  if (onHover)
    onHover();
}

bool EditControl::procFocusIme()
{
  if (mouse && !mouse->imeAttached && window) {
    window->setInputMethod(true);
    mouse->imeAttached = true;
    mouse->imeWindow = window;
  }
  if (auto* im = QGuiApplication::inputMethod())
    im->update(Qt::ImCursorRectangle | Qt::ImFont);
  return true;
}

void EditControl::updateImePosition()
{
  if (!focused || !mouse || !mouse->imeAttached)
    return;
  if (auto* im = QGuiApplication::inputMethod())
    im->update(Qt::ImCursorRectangle);
}

bool EditControl::imeCursorRect(Window::Rect& r)
{
  const Box b = caretBox(caret);
  // The reverse of the mouse conversion: full.x 10, a caret at 50 and scrollX 20 give 44. The
  // height is rounded up so that the caret's last part is not cut off.
  r = {full.x + int(b.left) - scrollX + 4, full.y + int(b.top) - scrollY + 4, 1, int(std::ceil(b.height))};
  return true;
}

} // namespace Control
