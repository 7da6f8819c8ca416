/*
 * Maps an integer range and the view inside it onto a track between two arrow buttons. Arrows,
 * thumb, track clicks and wheel all end in requestScroll, which only reports the wanted start; the
 * view itself moves in setView. From there the view becomes fractions of the range, and placeThumb
 * turns these into pixels for painting and for the thumb's mouse area. procMove has to compute the
 * arrow and track sizes before it places the thumb, which is measured in them.
 */
#include "Control/ScrollBarControl.h"

#include <cmath>

#include "Control/Clamp.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

ScrollBarControl::BarMouse::BarMouse(ScrollBarControl* o) : WindowMouse(o->window, &area, 300), owner(o) {}

void ScrollBarControl::BarMouse::procLButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  owner->dragStart = owner->viewStart;
  owner->procPaint();
}

void ScrollBarControl::BarMouse::procMouseDrag(int dx, int dy)
{
  ScrollBarControl& b = *owner;
  if (b.trackLength <= 0)
    return;
  const int d = b.vertical ? dy : dx;
  // Counted from the view start at the press, so rounding does not add up during the drag. With a
  // range of 0..99 and a track of 200, dragging by 50 adds int(99 * 50 / 200) = 24.
  b.requestScroll(b.dragStart + int(double(b.maximum - b.minimum) * d / b.trackLength));
}

ScrollBarControl::ScrollBarControl(Window::ControlContainer* c, int x, int y, int w, int h)
    : WindowControlRenderTarget(c, x, y, w, h), buttons(c->owner, 0, 0, priority, &visible, &visible)
{
  init(w, h);
}

ScrollBarControl::ScrollBarControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : WindowControlRenderTarget(parent, x, y, w, h), buttons(container->owner, 0, 0, priority, &visible, &visible)
{
  init(w, h);
}

void ScrollBarControl::init(int w, int h)
{
  const Media::IconGlyph *backIcon = nullptr, *forwardIcon = nullptr;
  if (h <= 0) {
    vertical = true;
    backIcon = &Media::iconTriangleUp;
    forwardIcon = &Media::iconTriangleDown;
  } else if (w <= 0) {
    vertical = false;
    backIcon = &Media::iconTriangleLeft;
    forwardIcon = &Media::iconPlay;
  } else {
    vertical = w < h;
  }
  back = std::make_unique<RepeatClickButtonControl>(&buttons, backIcon);
  forward = std::make_unique<RepeatClickButtonControl>(&buttons, forwardIcon);
  back->onClick = [this](ButtonControl*) { requestScroll(viewStart - step); };
  forward->onClick = [this](ButtonControl*) { requestScroll(viewStart + step); };
  thumb = std::make_unique<BarMouse>(this);
  takesWheel = true;
  // Last, because it dereferences both buttons and the thumb.
  procMove();
}

ScrollBarControl::~ScrollBarControl()
{
  thumb.reset();
  forward.reset();
  back.reset();
}

void ScrollBarControl::setView(int start, int end)
{
  viewStart = clampRange(start, minimum, maximum);
  viewEnd = clampRange(end, viewStart, maximum);
  // Both ends are inclusive: in 0..99 a view of 0..24 covers the fractions 0 to 0.25. A range
  // without units gets a thumb over the whole track.
  const int n = maximum - minimum + 1;
  if (n > 0) {
    startFraction = float(viewStart - minimum) / n;
    endFraction = float(viewEnd - minimum + 1) / n;
  } else {
    startFraction = 0;
    endFraction = 1;
  }
  placeThumb();
}

void ScrollBarControl::scrollToRatio(double ratio)
{
  const int v = viewEnd - viewStart, r = maximum - minimum;
  if (v >= r)
    return;
  // For 0..99 with a view of 0..24, the ratio 0.5 gives 100 * 0.5 - 12 = 38, so the view becomes
  // 38..62.
  const int a = int(std::lround((r + 1) * ratio - v * 0.5));
  int start = a + minimum;
  if (start + v > maximum)
    start = maximum - v;
  start = std::max(start, minimum);
  setView(start, start + v);
}

void ScrollBarControl::requestScroll(int start)
{
  // The upper limit leaves room for the whole view: with a maximum of 99 and a view of 0..24 the
  // last start is 75.
  start = clampRange(start, minimum, maximum + viewStart - viewEnd);
  if (start != viewStart && onChange)
    onChange(this, start);
}

void ScrollBarControl::placeThumb()
{
  // Three extra pixels at each end keep the thumb wide enough to grab even when its fraction is
  // tiny. These positions count from the start of the track, so arrowSize is added for the mouse
  // area.
  thumbStart = trackLength * startFraction - 3;
  thumbEnd = trackLength * endFraction + 3;
  const int from = arrowSize + int(std::lround(thumbStart));
  const int length = int(std::lround(thumbEnd - thumbStart)) + 1;
  if (vertical)
    thumb->area = {visible.x, visible.y + from, visible.width, length};
  else
    thumb->area = {visible.x + from, visible.y, length, visible.height};
  thumb->hitTestable = hitTestable;
}

void ScrollBarControl::procMove()
{
  const int along = vertical ? visible.height : visible.width;
  const int across = vertical ? visible.width : visible.height;
  // Arrows are square until the bar gets short, then shrink to keep a track of at least 6 pixels:
  // a bar 40 long and 20 across gets arrows of 17 and a track of 6.
  arrowSize = std::min(across, std::max(0, along / 2 - 3));
  trackLength = std::max(0, along - 2 * arrowSize);
  const Window::Rect& v = visible;
  if (vertical) {
    back->setRect(v.x, v.y, v.x + v.width, v.y + arrowSize);
    forward->setRect(v.x, v.y + v.height - arrowSize, v.x + v.width, v.y + v.height);
  } else {
    back->setRect(v.x, v.y, v.x + arrowSize, v.y + v.height);
    forward->setRect(v.x + v.width - arrowSize, v.y, v.x + v.width, v.y + v.height);
  }
  back->hitTestable = forward->hitTestable = hitTestable;
  placeThumb();
}

void ScrollBarControl::procPaint()
{
  if (!hitTestable || visible.width <= 0 || visible.height <= 0 || !render.window ||
      !render.window->hasRenderTarget() || !brushes)
    return;
  const Window::Rect& v = visible;
  {
    Media::RenderTarget::DrawScope scope(render, v.x, v.y, v.x + v.width, v.y + v.height, true);
    render.fillBackground(background ? *background : brushes->get(StyleBrushList::Background));
  }
  back->procPaint();
  forward->procPaint();
  // the track between the arrows, with the origin at its start
  const int left = vertical ? v.x : v.x + arrowSize, top = vertical ? v.y + arrowSize : v.y;
  const int right = vertical ? v.x + v.width : left + trackLength;
  const int bottom = vertical ? top + trackLength : v.y + v.height;
  // The thumb's extra pixels beyond the track ends are clipped here, so they do not cover the
  // arrows.
  Media::RenderTarget::DrawScope scope(render, left, top, right, bottom, true);
  const Media::Brush& body = stateBrush(*brushes, *thumb);
  if (vertical) {
    const float inset = std::max(0.5f, v.width * 0.2f);
    render.fillRect(inset, thumbStart, v.width - inset, thumbEnd, body);
  } else {
    const float inset = std::max(0.5f, v.height * 0.2f);
    render.fillRect(thumbStart, inset, thumbEnd, v.height - inset, body);
  }
}

void ScrollBarControl::procLButtonDown(int x, int y)
{
  // beside the thumb: one view length back or forward
  const float p = float((vertical ? y : x) - arrowSize);
  // Paging keeps one unit in common: from 50..74 it asks for 26 going back and 74 going forward.
  if (p < (thumbStart + thumbEnd) / 2)
    requestScroll(2 * viewStart - viewEnd);
  else
    requestScroll(viewEnd);
}

void ScrollBarControl::procMouseWheel(int, int, int delta)
{
  // A delta of 0 scrolls forward like a negative one.
  requestScroll(delta <= 0 ? viewStart + step : viewStart - step);
}

} // namespace Control
