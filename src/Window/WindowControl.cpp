/*
 * Places controls by their anchors against a reference rectangle and cuts them to a clip
 * rectangle. A control enters its container's child list when constructed and leaves it when
 * destroyed, so the container must outlive its controls. The layout pass refreshes the container's
 * local rectangle and then places the children in list order. A nested control joins the list
 * after its parent, so the parent's rectangles are already up to date when the child reads them.
 */
#include "Window/WindowControl.h"

#include <algorithm>

#include "Media/Draw/RenderTargetWindow.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowClient.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {

ControlContainer::ControlContainer(WindowClient* o, int ox, int oy, int priority, Rect* c, Rect* r)
    : owner(o), originX(ox), originY(oy), childPriority(priority), clip(c), ownerRect(r)
{}

void ControlContainer::layout()
{
  local = *ownerRect;
  local.x -= originX;
  local.y -= originY;
  for (WindowControl* c : std::vector<WindowControl*>(children)) {
    c->procPlace();
    c->procMove();
  }
}

WindowControl::WindowControl(ControlContainer* c, int x, int y, int w, int h)
    : WindowMouse(c->owner ? c->owner->window : nullptr, &visible, c->childPriority + 1), container(c), anchorX(x),
      anchorY(y), anchorW(w), anchorH(h), clip(c->clip), reference(&c->local)
{
  container->children.push_back(this);
  // Virtual calls do not reach a derived class from here; a class that overrides procPlace calls
  // it again in its own constructor.
  WindowControl::procPlace();
}

// A nested control is positioned by the parent's full rectangle but clipped to its visible part,
// so a half-covered parent does not shift its children.
WindowControl::WindowControl(WindowControl* parent, int x, int y, int w, int h)
    : WindowMouse(parent->window, &visible, parent->priority + 1), container(parent->container), anchorX(x), anchorY(y),
      anchorW(w), anchorH(h), clip(&parent->visible), reference(&parent->full)
{
  container->children.push_back(this);
  WindowControl::procPlace();
}

WindowControl::~WindowControl()
{
  auto& v = container->children;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void WindowControl::setRect(int left, int top, int right, int bottom)
{
  full = {left, top, right - left, bottom - top};
  const int cl = clip->x, ct = clip->y, cr = clip->x + clip->width, cb = clip->y + clip->height;
  // A control outside the clip collapses to zero size: with a clip of 0 to 100, one at 120 to 150
  // gets x 100 and width 0. The inner max keeps the bounds in order for std::clamp when the clip
  // has a negative size.
  visible.x = std::clamp(left, cl, std::max(cl, cr));
  visible.y = std::clamp(top, ct, std::max(ct, cb));
  visible.width = std::clamp(right, cl, std::max(cl, cr)) - visible.x;
  visible.height = std::clamp(bottom, ct, std::max(ct, cb)) - visible.y;
}

void WindowControl::procPlace()
{
  const Rect& r = *reference;
  // Negative positions count from the far edge, and sizes of zero or less are insets from it. For
  // a reference at x 10 with width 200, anchorX -30 gives left 180, and anchorW 0 gives right 210.
  const int left = (anchorX < 0 ? r.x + r.width : r.x) + anchorX;
  const int top = (anchorY < 0 ? r.y + r.height : r.y) + anchorY;
  const int right = anchorW > 0 ? left + anchorW : std::max(left, r.x + r.width + anchorW);
  const int bottom = anchorH > 0 ? top + anchorH : std::max(top, r.y + r.height + anchorH);
  setRect(left, top, right, bottom);
}

void WindowControl::trackMouseLeave()
{
  if (mouse && mouse->hoveredObject == this && window)
    window->trackMouse(true);
}

WindowControlRenderTarget::WindowControlRenderTarget(ControlContainer* c, int x, int y, int w, int h)
    : WindowControl(c, x, y, w, h)
{
  bind();
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControl* parent, int x, int y, int w, int h)
    : WindowControl(parent, x, y, w, h)
{
  bind();
}

void WindowControlRenderTarget::bind()
{
  // Without an owner all three pointers are null, so painting code has to check render.window
  // first.
  Media::RenderTargetWindow* rw = container->owner ? container->owner->renderWindow : nullptr;
  render.window = rw;
  brushes = rw ? &rw->brushes : nullptr;
  bitmaps = rw ? &rw->bitmaps : nullptr;
}

} // namespace Window
