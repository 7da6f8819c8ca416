/*
 * Turns two channels of dB levels into pixel spans and paints them as a two-bar meter. procMove
 * works out the geometry from the control's size and the thresholds, and procPaint reads that
 * stored geometry, so a changed threshold shows only after the next layout. Every level goes
 * through px, which keeps bars, markers, scale lines and labels on one scale.
 */
#include "Component/Preview/LevelMeterControl.h"

#include <algorithm>
#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Component {

using Geometry = LevelMeterControl::Geometry;

// With W = 40 each bar is (40 - 6) / 2 = 17 wide, at 2 and at 21, which leaves 2 pixels at both
// sides and between the bars. The lower limits of 1 keep a tiny control from giving zero or
// negative sizes.
Geometry Geometry::compute(int W, int H, int thresholdYellow, int thresholdRed)
{
  Geometry g;
  g.baseline = H;
  g.meterHeight = std::max(H, 1);
  g.barWidth = std::max((W - 6) / 2, 1);
  g.bar1 = 2;
  g.bar2 = g.barWidth + 4;
  g.holdThickness = std::max(H / 200, 3);
  g.yellow = g.px(float(std::clamp(thresholdYellow, -60, 0)));
  g.red = g.px(float(std::clamp(thresholdRed, -60, 0)));
  return g;
}

int Geometry::px(float db) const
{
  // A value that is not a number counts as silence.
  const float f = std::isnan(db) ? 0.0f : std::clamp((db + 60) / 60, 0.0f, 1.0f);
  return int(std::lround(meterHeight * f));
}

// With M = 300, Y = 200 and R = 285, a peak of -10 dB gives g = 250: green lit for 200 pixels,
// yellow lit for 50, yellow unlit for 35 and red unlit for 15. A span may be empty, and procPaint
// skips it.
std::vector<Geometry::Span> Geometry::bar(float peak) const
{
  const int g = px(peak), e = baseline, M = meterHeight, Y = yellow, R = red;
  if (g < Y)
    return {{GreenLit, e - g, e}, {GreenUnlit, e - Y, e - g}, {YellowUnlit, e - R, e - Y}, {RedUnlit, e - M, e - R}};
  if (g < R)
    return {{GreenLit, e - Y, e}, {YellowLit, e - g, e - Y}, {YellowUnlit, e - R, e - g}, {RedUnlit, e - M, e - R}};
  return {{GreenLit, e - Y, e}, {YellowLit, e - R, e - Y}, {RedLit, e - g, e - R}, {RedUnlit, e - M, e - g}};
}

// A level exactly on a threshold takes the higher colour. The bottom is held at the baseline, so a
// level 2 pixels up gives a marker 2 high and silence gives an empty one.
Geometry::Span Geometry::hold(float db) const
{
  const int h = px(db);
  const Piece piece = h < yellow ? GreenLit : h < red ? YellowLit : RedLit;
  return {piece, baseline - h, baseline - std::max(h - holdThickness, 0)};
}

Geometry::Span Geometry::notch(float db) const
{
  const int r = px(db);
  return {GreenUnlit, baseline - r, baseline - std::max(r - holdThickness, 0)};
}

LevelMeterControl::LevelMeterControl(Window::ControlContainer* container, int x, int y, int w, int h)
    : WindowControlRenderTarget(container, x, y, w, h)
{}

void LevelMeterControl::procMove()
{
  geometry_ = Geometry::compute(full.width, full.height, thresholdYellow ? *thresholdYellow : -20,
                                thresholdRed ? *thresholdRed : -3);
}

void LevelMeterControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame || frame.w <= 0 || frame.h <= 0)
    return;
  using B = Window::StyleBrushList;
  // Indexed by Geometry::Piece, so the order here must follow that enum.
  static const int pieceBrush[6] = {B::LevelMeterGreen0,  B::LevelMeterGreen1, B::LevelMeterYellow0,
                                    B::LevelMeterYellow1, B::LevelMeterRed0,   B::LevelMeterRed1};
  const Media::Brush& background = brushes->get(B::Background);
  render.fillRect(0, 0, float(frame.w), float(frame.h), background);
  const Geometry& g = geometry_;
  for (int channel = 0; channel < 2; ++channel) {
    const float* v = &levels_.values[std::size_t(channel) * 4];
    const float x0 = float(channel == 0 ? g.bar1 : g.bar2), x1 = x0 + float(g.barWidth);
    for (const Geometry::Span& s : g.bar(v[0]))
      if (s.bottom > s.top)
        render.fillRect(x0, float(s.top), x1, float(s.bottom), brushes->get(pieceBrush[s.piece]));
    for (int db = -5; db >= -55; db -= 5) {
      const float y = float(g.baseline - g.px(float(db)));
      render.fillRect(x0, y, x1, y + 1, background);
    }
    const Geometry::Span h = g.hold(v[2]);
    if (h.bottom > h.top)
      render.fillRect(x0, float(h.top), x1, float(h.bottom), brushes->get(pieceBrush[h.piece]));
    // Painted after the bar and the hold marker, in the background colour, so the notch cuts
    // through both where they overlap; its piece is not used.
    const Geometry::Span n = g.notch(v[1]);
    if (n.bottom > n.top)
      render.fillRect(x0, float(n.top), x1, float(n.bottom), background);
  }
  if (hovered && playing && playing()) {
    Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::LevelMeter];
    const QFont& font = format.font();
    const Media::Brush& text = brushes->get(B::Text);
    for (int db = 0; db >= -55; db -= 5) {
      const std::wstring label = std::to_wstring(db);
      const int x = frame.w - format.getTextWidth(label) - 1;
      const int y = g.baseline - g.px(float(db));
      static const int offsets[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
      for (const auto& o : offsets)
        render.drawText(label, font, background, x + o[0], y + o[1], 0, 0);
      render.drawText(label, font, text, x, y, 0, 0);
    }
  }
}

} // namespace Component
