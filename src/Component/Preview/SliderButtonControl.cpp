/*
 * Turns a vertical drag into value changes: the press stores the starting value, and each drag
 * step passes that start with an offset to the subclass, then shows its text as a tooltip.
 */
#include "Component/Preview/SliderButtonControl.h"

#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {

void SliderButtonControl::procLButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Cursor143);
  procPaint();
  Window::ToolTips::showBesideControl(*this, getSliderText());
  dragStart = getSliderValue();
}

void SliderButtonControl::procMouseDrag(int, int dy)
{
  // The offset counts from the press, not the last step, and division drops the remainder: dy -10
  // gives 5, dy 3 gives -1, dy 1 gives 0.
  setSliderValue(dragStart, -dy / 2);
  Window::ToolTips::showBesideControl(*this, getSliderText());
}

} // namespace Component
