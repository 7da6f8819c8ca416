#include "Control/ButtonControl.h"

#include <QCursor>

#include "Media/RenderTargetWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

bool ButtonControl::canPaint() const
{
  return hitTestable && visible.width > 0 && visible.height > 0 && render.window && render.window->hasRenderTarget();
}

const Media::Brush& ButtonControl::stateBrush()
{
  if (!enabled)
    return brushes->get(StyleBrushList::ButtonBodyDisable);
  if (pressed)
    return brushes->get(StyleBrushList::ButtonBodyPress);
  if (hovered)
    return brushes->get(StyleBrushList::ButtonBodyHover);
  return brushes->get(StyleBrushList::ButtonBody);
}

void ButtonControl::procLButtonDown(int, int)
{
  // the press is held without arming a drag; it ends with the release
  if (mouse && mouse->pressTarget == this) {
    pressed = true;
    mouse->dragging = true;
  }
  procPaint();
  if (onClick) {
    auto f = onClick;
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
  if (!canPaint())
    return;
  Media::RenderTarget::DrawScope scope(render, visible.x, visible.y, visible.x + visible.width,
                                       visible.y + visible.height, true);
  render.originX = full.x;
  render.originY = full.y;
  const int w = full.width, h = full.height;
  if (selected || hovered || pressed)
    render.fillRect(0, 0, float(w), float(h), stateBrush());
  else
    render.fillRect(0, 0, float(w), float(h), background ? *background : brushes->get(StyleBrushList::Background));
  if (bitmap)
    render.drawBitmap(*bitmap, 0, 0, w, h, 1.0f);
  if (selected)
    render.drawRect(0, 0, w, h, brushes->get(StyleBrushList::Border), 2);
}

void IconButtonControl::procPaint()
{
  if (!canPaint())
    return;
  Media::RenderTarget::DrawScope scope(render, visible.x, visible.y, visible.x + visible.width,
                                       visible.y + visible.height, true);
  render.originX = full.x;
  render.originY = full.y;
  const int w = full.width, h = full.height;
  if (!boxed && !iconBrush) {
    if (background)
      render.fillRect(0, 0, float(w), float(h), *background);
  } else if (background && iconBrush && !hovered && !pressed) {
    render.fillRect(0, 0, float(w), float(h), *background);
  } else {
    render.fillRect(0, 0, float(w), float(h), stateBrush());
  }
  const Media::Brush& brush = iconBrush ? *iconBrush
                              : boxed   ? brushes->get(enabled ? StyleBrushList::Text : StyleBrushList::TextDisable)
                                        : stateBrush();
  if (icon)
    render.drawIcon(*icon, 0, 0, float(w), float(h), brush);
  if (boxed)
    render.drawRect(0, 0, w, h, brushes->get(StyleBrushList::Border), 2);
}

} // namespace Control
