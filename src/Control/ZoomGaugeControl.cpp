/*
 * Draws a row of equal segments and turns mouse positions along it into zoom values read between
 * entries of FrameZoom's table. procMove() derives the segment layout from the full width, and
 * both zoomAt() and procPaint() rely on it, so it must run before either. Presses, moves, drags
 * and wheel turns all end in report(), which passes on only a value that differs from the current
 * one.
 */
#include "Control/ZoomGaugeControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

ZoomGaugeControl::ZoomGaugeControl(Window::ControlContainer* c, int width)
    : WindowControlRenderTarget(c, 0, 0, width, 0)
{
  procMove();
}

void ZoomGaugeControl::procMove()
{
  // Segments stand for the steps between table entries, so there is one fewer than entries.
  segmentCount = int(Edit::FrameZoom::kTable.size()) - 1;
  segmentWidth = full.width / segmentCount;
  if (segmentWidth < 2)
    segmentWidth = 1;
  // Centres what the integer division left over: a width of 103 with 10 segments gives segments of
  // 10 and an offset of 1.
  offset = (full.width - segmentCount * segmentWidth) / 2;
}

Edit::FrameZoom ZoomGaugeControl::zoomAt(int x) const
{
  const auto& table = Edit::FrameZoom::kTable;
  // The start of the first segment maps to table[1]. With offset 1 and segments of 10, x = 6 gives
  // t = 1.5, halfway between table[1] and table[2].
  const double t = double(x - offset) / segmentWidth + 1;
  const int i = int(t); // toward zero
  const double f = t - i;
  if (i < 0)
    return Edit::FrameZoom(table[0]);
  // Also keeps the read of entry i + 1 below inside the table.
  if (i >= segmentCount)
    return Edit::FrameZoom(table[size_t(segmentCount)]);
  return Edit::FrameZoom(int(std::lround((1 - f) * table[size_t(i)] + f * table[size_t(i) + 1])));
}

void ZoomGaugeControl::report(Edit::FrameZoom wanted)
{
  if (wanted.value() != value.value() && onChange)
    onChange(this, wanted);
}

void ZoomGaugeControl::procLButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, mouse->requestedCursor);
  // The layout is measured over the full rectangle, while x counts from the visible part, which
  // may start further right.
  pressX_ = x + visible.x - full.x;
  report(zoomAt(pressX_));
}

void ZoomGaugeControl::procMouseMove(int x, int)
{
  if (pressed)
    report(zoomAt(x + visible.x - full.x));
}

void ZoomGaugeControl::procMouseDrag(int dx, int) { report(zoomAt(pressX_ + dx)); }

void ZoomGaugeControl::procMouseWheel(int, int, int delta)
{
  report(Edit::FrameZoom::stepZoomLevel(value, delta > 0 ? 1 : -1));
}

void ZoomGaugeControl::procMouseHover() { Window::ToolTips::showAtCursor(L"レイヤー表示の拡大率を変更", -1); }

void ZoomGaugeControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  render.fillBackground(brushes->get(StyleBrushList::Background));
  const Media::Brush& lit = brushes->get(hovered ? StyleBrushList::ZoomGaugeHover : StyleBrushList::ZoomGauge);
  const Media::Brush& off = brushes->get(hovered ? StyleBrushList::ZoomGaugeOffHover : StyleBrushList::ZoomGaugeOff);
  for (int i = 0; i < segmentCount; ++i) {
    const int x = offset + i * segmentWidth;
    render.fillRect(float(x), 2, float(x + segmentWidth - 1), float(f.h - 2), i < litCount ? lit : off);
  }
}

} // namespace Control
