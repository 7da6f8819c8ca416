/*
 * Runs the typing phase of an entry. open makes it hittable, selects the text and takes the focus;
 * Return, Escape, close and the group give the focus up, and procKillFocus then hands control back
 * through the owner's leaveMode.
 */
#include "Control/EntryEditControl.h"

#include "Window/ProgramWindow.h"
#include "Window/WindowMouseService.h"

namespace Control {

EntryEditControl::EntryEditControl(Window::ControlContainer* c) : EditControl(c)
{
  hitTestable = false; // shown only while typing
  centerHorizontal = centerVertical = true;
}

void EntryEditControl::open(const QString& t, bool wantsIme)
{
  hitTestable = true;
  text = t;
  updateText();
  anchor = selectionStart = 0;
  // For "abc" the selection runs from 0 to 3.
  caret = selectionEnd = int(text.size());
  updateScroll();
  takeFocus(wantsIme);
}

void EntryEditControl::close()
{
  hitTestable = false;
  if (focused)
    setFocus(false);
}

bool EntryEditControl::procKeyDown(int key)
{
  if (key == Window::VK_RETURN || key == Window::VK_ESCAPE) {
    Window::ProgramWindow::discardCharMessages(); // the return types nothing
    setFocus(false);                              // which ends the typing
    return true;
  }
  return EditControl::procKeyDown(key);
}

void EntryEditControl::procKillFocus(Window::WindowMouse* next)
{
  EditControl::procKillFocus(next);
  leaveMode();
  if (mouse)
    mouse->requestedCursor = mouse->defaultCursor;
}

void EntryEditControl::setGroupFocus(bool on)
{
  // Without the focus there is no loss to report, so procKillFocus is called directly to reach
  // leaveMode.
  if (on)
    enterMode();
  else if (focused)
    setFocus(false); // the dispatcher tells procKillFocus
  else
    procKillFocus(nullptr);
}

} // namespace Control
