/*
 * Maps an integer position and two ranges onto the pixels of a horizontal track, and turns presses
 * and drags into position requests. Values pass through two stages: fractions() makes them shares
 * of the range, then updateGeometry() makes the shares pixels and moves the thumb's hit area.
 * procPaint() reads those results, so a changed value shows only after both stages have run. In
 * the other direction, a press on the bar and a drag of the thumb both end in requestPosition().
 */
#include "Control/TrackBarControl.h"

#include <cmath>

#include "Control/ButtonControl.h"
#include "Control/Clamp.h"
#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

TrackBarControl::BarMouse::BarMouse(TrackBarControl* o) : WindowMouse(o->window, &area, 300), owner(o) {}

void TrackBarControl::BarMouse::procLButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  // Drag distances are added to this position, not to the current one, so rounding does not build
  // up while the position changes during the drag.
  owner->dragStart = owner->position;
  owner->procPaint();
}

void TrackBarControl::BarMouse::procMouseDrag(int dx, int)
{
  TrackBarControl& b = *owner;
  // With a range of 0 to 100 and a track of 200 pixels, dx = 30 asks for dragStart + 15. The
  // product is formed in double so that it cannot overflow an int.
  if (b.trackLength > 0)
    b.requestPosition(b.dragStart + int(double(b.maximum - b.minimum) * dx / b.trackLength));
}

TrackBarControl::TrackBarControl(Window::ControlContainer* c, int x, int y, int w, int h)
    : WindowControlRenderTarget(c, x, y, w, h), thumb(std::make_unique<BarMouse>(this))
{
  updateGeometry();
}

TrackBarControl::TrackBarControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : WindowControlRenderTarget(parent, x, y, w, h), thumb(std::make_unique<BarMouse>(this))
{
  updateGeometry();
}

// Destroys the thumb while the bar's other members still exist, because the thumb keeps a raw
// pointer to the bar.
TrackBarControl::~TrackBarControl() { thumb.reset(); }

void TrackBarControl::fractions()
{
  // Counts both ends, so it is 1 for an empty range and the divisions below stay defined. With a
  // range of 0 to 9, a mark at 9 gives 9 / 10 = 0.9, while position 9 gives 9 / 9 = 1.
  const int n = maximum - minimum + 1;
  positionFraction = maximum > minimum ? float(position - minimum) / (maximum - minimum) : 0.0f;
  markStartFraction = float(markStart - minimum) / n;
  markEndFraction = float(markEnd - minimum) / n;
  subStartFraction = float(subStart - minimum) / n;
  subEndFraction = float(subEnd - minimum) / n;
}

void TrackBarControl::setRange(int n)
{
  minimum = std::min(n, 0);
  maximum = std::max(n, 0);
  position = clampRange(position, minimum, maximum);
  markStart = clampRange(markStart, minimum, maximum);
  // The start must be clamped first, since it is the lower bound for the end.
  markEnd = clampRange(markEnd, markStart, maximum);
  subStart = clampRange(subStart, minimum, maximum);
  subEnd = clampRange(subEnd, subStart, maximum);
  fractions();
  updateGeometry();
}

void TrackBarControl::setMarkRange(int a, int b)
{
  markStart = clampRange(a, minimum, maximum);
  // An end before the start collapses onto it: (70, 30) in a range of 0 to 100 becomes 70 to 70,
  // which procPaint() does not draw.
  markEnd = clampRange(b, markStart, maximum);
  fractions();
  updateGeometry();
}

void TrackBarControl::setSubRange(int a, int b)
{
  subStart = clampRange(a, minimum, maximum);
  subEnd = clampRange(b, subStart, maximum);
  fractions();
  updateGeometry();
}

void TrackBarControl::updateGeometry()
{
  const int h = visible.height, w = visible.width;
  // For a visible part of 200 x 24, margin is 3, halfWidth is 18 * 0.2 = 3.6, thumbWidth is 7 and
  // trackLength is 193.
  margin = h * 0.125f;
  halfWidth = std::max(3.0f, (h - 2 * margin) * 0.2f);
  const int thumbWidth = int(std::lround(2 * halfWidth));
  trackLength = std::max(0, w - thumbWidth); // a bar narrower than its thumb has no track
  positionPixels = trackLength * positionFraction;
  // positionPixels is the thumb's left edge; the marks add halfWidth so that they line up with the
  // thumb's centre instead.
  markStartPixels = trackLength * markStartFraction + halfWidth;
  markEndPixels = trackLength * markEndFraction + halfWidth;
  subStartPixels = trackLength * subStartFraction + halfWidth;
  subEndPixels = trackLength * subEndFraction + halfWidth;
  if (thumb) {
    thumb->area = {visible.x + int(std::lround(positionPixels)), visible.y, thumbWidth, h};
    thumb->hitTestable = hitTestable;
  }
}

void TrackBarControl::requestPosition(int p)
{
  p = clampRange(p, minimum, maximum);
  if (p != position && onChange)
    onChange(this, p);
}

void TrackBarControl::procLButtonDown(int x, int y)
{
  // Subtracting halfWidth brings the thumb's centre, not its left edge, to the mouse. With a range
  // of 0 to 100, halfWidth 3.6 and a track of 193, x = 100 gives 49.9, cut to 49.
  if (trackLength > 0)
    requestPosition(minimum + int(double(maximum - minimum) * (x - halfWidth) / trackLength));
  // the press goes on as a drag of the thumb
  if (mouse && mouse->pressTarget == this) {
    mouse->pressTarget = thumb.get();
    // Comes after the request, so if the callback has already stored the new position, dragStart
    // takes that one. The coordinates are converted from the bar's origin to the thumb's.
    thumb->procLButtonDown(x + visible.x - thumb->area.x, y + visible.y - thumb->area.y);
  }
}

void TrackBarControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  const float w = float(visible.width), h = float(visible.height);
  // drawn over the visible part, like the geometry
  render.originX = visible.x;
  render.originY = visible.y;
  render.fillBackground(brushes->get(StyleBrushList::Background));
  const Media::Brush& marker = brushes->get(StyleBrushList::ButtonBodyDisable);
  if (markStart != markEnd) {
    render.fillRect(markStartPixels, 1, markEndPixels, h - 1, brushes->get(StyleBrushList::TrackBarRange));
    for (float x : {markStartPixels, markEndPixels}) {
      render.fillRect(x - 0.5f, 0, x + 0.5f, h, marker);
      // margin is an eighth of the height, so bars up to 8 pixels high get no triangles.
      if (margin > 1) {
        const QPointF top[3] = {{x - margin, 0}, {x + margin, 0}, {x, margin}};
        const QPointF bottom[3] = {{x - margin, h}, {x + margin, h}, {x, h - margin}};
        render.fillPath(top, marker);
        render.fillPath(bottom, marker);
      }
    }
  }
  const float a = halfWidth;
  // The groove is halfWidth thick and centred: at height 24 and halfWidth 3.6 it runs from 10.2 to
  // 13.8.
  render.fillRect(a, (h - a) * 0.5f, w - a, (a + h) * 0.5f, marker);
  if (subStart != subEnd)
    render.fillRect(subStartPixels, (h - a) * 0.5f, subEndPixels, (a + h) * 0.5f,
                    brushes->get(StyleBrushList::FrameRangeSelect));
  render.fillRect(positionPixels, margin - 1, positionPixels + 2 * a, h - margin + 1, stateBrush(*brushes, *thumb));
}

} // namespace Control
