/*
 * Sizes the control from the fractions left, top, right and bottom whenever it is placed, and
 * takes it out of mouse handling.
 */
#include "Control/LayoutControl.h"

#include "Window/WindowMouseService.h"

namespace Control {

LayoutControl::LayoutControl(Window::ControlContainer* c, int x, int y, int w, int h) : WindowControl(c, x, y, w, h)
{
  if (mouse)
    mouse->removeMouse(this); // takes no input
}

LayoutControl::LayoutControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : WindowControl(parent, x, y, w, h)
{
  if (mouse)
    mouse->removeMouse(this);
}

void LayoutControl::procPlace()
{
  WindowControl::procPlace();
  // Read after the base call: with width 200, left 0.25 and right 0.75 span a.x + 50 to a.x + 150.
  const Window::Rect a = full;
  setRect(a.x + int(a.width * left), a.y + int(a.height * top), a.x + int(a.width * right),
          a.y + int(a.height * bottom));
}

} // namespace Control
