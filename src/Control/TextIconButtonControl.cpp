/*
 * Draws a text button and runs a second mouse target over the square at its right end. The button
 * owns that target, keeps its area in step through procMove and paints it as part of itself, so
 * the icon's mouse events end in the owner's procPaint. The icon takes input once it has a bitmap
 * and procMove has run since.
 */
#include "Control/TextIconButtonControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

// The base gets the address of area, which procMove rewrites later. Until then the icon must not
// be hit.
TextIconButtonControl::IconControl::IconControl(TextIconButtonControl* o) : WindowMouse(o->window, &area, 300), owner(o)
{
  hitTestable = false;
}

void TextIconButtonControl::IconControl::procLButtonDown(int, int)
{
  if (mouse && mouse->pressTarget == this) {
    pressed = true;
    mouse->dragging = true;
  }
  owner->procPaint();
  if (owner->onIconClick) {
    // The callback runs from a copy, so it may replace onIconClick while running; nothing of the
    // icon or its owner is touched afterwards.
    auto f = owner->onIconClick;
    f(owner);
  }
}

void TextIconButtonControl::IconControl::procMouseHover()
{
  if (!owner->iconToolTip.empty())
    Window::ToolTips::showAtCursor(owner->iconToolTip, -1);
}

TextIconButtonControl::TextIconButtonControl(Window::WindowControl* parent, int w, std::wstring t)
    : ButtonControl(parent, 0, 0, w, 0), format(&(*fontList)[Resource::TextFormatList::Control]), text(std::move(t)),
      iconControl(std::make_unique<IconControl>(this))
{
  // Gives the icon its first area; iconBitmap is still null here, so the icon stays out of hit
  // testing.
  procMove();
}

// The icon goes first, while the button it points back to is still whole.
TextIconButtonControl::~TextIconButtonControl() { iconControl.reset(); }

void TextIconButtonControl::procMove()
{
  // a square of the control's height at its right end, inside the visible part
  const int h = full.height;
  // The square is cut to the visible part. For a button at 0, 100 wide and 20 high, with 90
  // visible, the area runs from 80 to 90; with 70 visible the difference is -10 and the width
  // becomes 0.
  const int left = std::max(visible.x, full.x + full.width - h);
  const int right = visible.x + visible.width;
  iconControl->area = {left, visible.y, std::max(0, right - left), visible.height};
  // Evaluated on a move, so after setting or removing iconBitmap procMove has to run for the icon
  // to start or stop taking presses.
  iconControl->hitTestable = iconBitmap != nullptr && hitTestable;
}

void TextIconButtonControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const int w = f.w, h = f.h;
  render.fillRect(0, 0, float(w), float(h), stateBrush());
  const QSizeF size = format->getSize(QString::fromStdWString(text));
  const int tw = int(std::ceil(size.width())), th = int(std::ceil(size.height()));
  const Media::Brush& textBrush = brushes->get(enabled ? StyleBrushList::Text : StyleBrushList::TextDisable);
  render.drawText(text, format->font(), textBrush, std::max(3, (w - tw) / 2), std::max(3, (h - th) / 2), 0, 0);
  if (iconBitmap) {
    const int a = w - h;
    const IconControl& ic = *iconControl;
    // The state body is filled under a hovered icon alone; a press with the mouse elsewhere leaves
    // it looking idle.
    if (ic.hovered) {
      const int body = !ic.enabled  ? StyleBrushList::ButtonBodyDisable
                       : ic.pressed ? StyleBrushList::ButtonBodyPress
                                    : StyleBrushList::ButtonBodyHover;
      render.fillRect(float(a), 0, float(w), float(h), brushes->get(body));
      render.drawBitmap(*iconBitmap, a + 3, 3, w - 3, h - 3, 1.0f);
    } else {
      // a disabled icon (its window is not in the program) is drawn faint
      render.drawBitmap(*iconBitmap, a + 3, 3, w - 3, h - 3, ic.enabled ? 0.7f : 0.25f);
    }
  }
  render.drawRect(0, 0, w, h, brushes->get(StyleBrushList::Border), 2);
}

} // namespace Control
