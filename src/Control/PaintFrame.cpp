/*
 * Opens the clipped draw scope for a control that can paint; for others the frame stays empty,
 * tests false and keeps its size of 0 by 0.
 */
#include "Control/PaintFrame.h"

#include "Media/Draw/RenderTargetWindow.h"

namespace Control {

bool canPaint(const Window::WindowControlRenderTarget& c)
{
  return c.hitTestable && c.visible.width > 0 && c.visible.height > 0 && c.render.window &&
         c.render.window->hasRenderTarget() && c.brushes;
}

PaintFrame::PaintFrame(Window::WindowControlRenderTarget& c)
{
  if (!canPaint(c))
    return;
  const Window::Rect& v = c.visible;
  scope_.emplace(c.render, v.x, v.y, v.x + v.width, v.y + v.height, true);
  c.render.originX = c.full.x;
  c.render.originY = c.full.y;
  w = c.full.width;
  h = c.full.height;
}

} // namespace Control
