/*
 * Draws buttons from their mouse state and runs the click callback on the press itself. A press
 * first marks the button as held, then repaints it and finally calls onClick, so the pressed look
 * is drawn before the callback starts. Both paint methods stop if PaintFrame yields nothing to
 * draw on, and take their state colours from the shared stateBrush.
 */
#include "Control/ButtonControl.h"

#include "Control/PaintFrame.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

// The order of the tests is the priority: disabled hides a press, and a press hides hovering.
const Media::Brush& stateBrush(StyleBrushList& brushes, const Window::WindowMouse& m)
{
  if (!m.enabled)
    return brushes.get(StyleBrushList::ButtonBodyDisable);
  if (m.pressed)
    return brushes.get(StyleBrushList::ButtonBodyPress);
  if (m.hovered)
    return brushes.get(StyleBrushList::ButtonBodyHover);
  return brushes.get(StyleBrushList::ButtonBody);
}

bool ButtonControl::canPaint() const { return Control::canPaint(*this); }

// The qualifier is needed, because the plain name would find this member, which takes no
// arguments, instead of the free function.
const Media::Brush& ButtonControl::stateBrush() { return Control::stateBrush(*brushes, *this); }

void ButtonControl::holdPress()
{
  // Only the current press target may be held. Setting dragging here marks the drag as already
  // under way.
  if (mouse && mouse->pressTarget == this) {
    pressed = true;
    mouse->dragging = true;
  }
}

void ButtonControl::procLButtonDown(int, int)
{
  holdPress();
  procPaint();
  if (onClick) {
    auto f = onClick; // the callback may replace itself
    // The last step: no member is used once the callback has returned.
    f(this);
  }
}

void ButtonControl::procMouseHover()
{
  if (!toolTip.empty())
    Window::ToolTips::showAtCursor(toolTip, -1);
}

void BitmapButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  // A selected button at rest gets the normal body colour here; a disabled one that is neither
  // selected, hovered nor pressed keeps the plain background.
  if (selected || hovered || pressed)
    render.fillRect(0, 0, float(f.w), float(f.h), stateBrush());
  else
    render.fillRect(0, 0, float(f.w), float(f.h), background ? *background : brushes->get(StyleBrushList::Background));
  if (bitmap)
    render.drawBitmap(*bitmap, 0, 0, f.w, f.h, 1.0f);
  // Drawn last so that the bitmap does not cover the frame.
  if (selected)
    render.drawRect(0, 0, f.w, f.h, brushes->get(StyleBrushList::Border), 2);
}

void IconButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  // With neither box nor icon brush the state colour goes to the glyph, so the area is filled only
  // if a background is set. With both background and icon brush, the background shows until the
  // button is hovered or pressed.
  if (!boxed && !iconBrush) {
    if (background)
      render.fillRect(0, 0, float(w), float(h), *background);
  } else if (background && iconBrush && !hovered && !pressed) {
    render.fillRect(0, 0, float(w), float(h), *background);
  } else {
    render.fillRect(0, 0, float(w), float(h), stateBrush());
  }
  // An explicit icon brush wins in every state; a boxed button uses text colours because its body
  // already shows the state.
  const Media::Brush& brush = iconBrush ? *iconBrush
                              : boxed   ? brushes->get(enabled ? StyleBrushList::Text : StyleBrushList::TextDisable)
                                        : stateBrush();
  if (icon)
    render.drawIcon(*icon, 0, 0, float(w), float(h), brush);
  if (boxed)
    render.drawRect(0, 0, w, h, brushes->get(StyleBrushList::Border), 2);
}

} // namespace Control
