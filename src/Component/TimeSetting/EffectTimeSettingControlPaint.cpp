#include <QPointF>
#include <cmath>

#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingControl.h"
#include "Control/PaintFrame.h"
#include "Edit/Object.h"
#include "Window/StyleBrushList.h"

namespace Component {

using Brushes = Window::StyleBrushList;

namespace {
constexpr int kInset = 10;
}

void EffectTimeSettingControl::drawControlAnchor(const ControlAnchor& a, bool forward, bool backward, int highlight)
{
  const float w = float(plotWidth), h = float(plotHeight);
  const QPointF p(w * a.x + kInset, (1 - a.y) * h + kInset);
  const QPointF v(w * a.handleX, -h * a.handleY);
  const double length = std::hypot(v.x(), v.y());
  const QPointF s = length >= 4 ? v * (1 - 4 / length) : QPointF(0, 0); // the line stops short of the point
  render.fillEllipse(float(p.x()), float(p.y()), 4, 4, brushes->get(Brushes::Anchor));
  const Media::Brush& line = brushes->get(highlight ? Brushes::AnchorSelect : Brushes::Anchor);
  if (backward) {
    const QPointF end = p - s, handle = p - v;
    render.drawLine(float(end.x()), float(end.y()), float(p.x()), float(p.y()), line, 2);
    render.drawEllipse(float(handle.x()), float(handle.y()), 3.5f, 3.5f, brushes->get(Brushes::AnchorOut), 2);
  }
  if (forward) {
    const QPointF end = p + s, handle = p + v;
    render.drawLine(float(end.x()), float(end.y()), float(p.x()), float(p.y()), line, 2);
    render.drawEllipse(float(handle.x()), float(handle.y()), 3.5f, 3.5f, brushes->get(Brushes::AnchorIn), 2);
  }
  if (highlight == kForwardHandle)
    render.fillEllipse(float((p + v).x()), float((p + v).y()), 4.5f, 4.5f, brushes->get(Brushes::AnchorIn));
  else if (highlight == kBackHandle)
    render.fillEllipse(float((p - v).x()), float((p - v).y()), 4.5f, 4.5f, brushes->get(Brushes::AnchorOut));
  else if (highlight == kEndAnchor || highlight == kMiddleAnchor)
    render.fillEllipse(float(p.x()), float(p.y()), 5, 5, brushes->get(Brushes::AnchorSelect));
}

void EffectTimeSettingControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  render.fillRect(0, 0, float(frame.w), float(frame.h), brushes->get(Brushes::Background));
  const int w = plotWidth, h = plotHeight;
  if (w <= 0 || h <= 0)
    return;
  render.fillRect(kInset, kInset, float(w + 11), float(h + 11), brushes->get(Brushes::Grouping));
  render.drawRect(kInset, kInset, w + 11, h + 11, brushes->get(Brushes::Border));
  const Media::Brush& guide = brushes->get(Brushes::BorderHalf);
  const Media::StrokeStyle* dash = &(*strokeStyleList)[Resource::StrokeStyleList::Dot];
  render.drawPixelLine(kInset, (h + 20) / 2, w + kInset, (h + 20) / 2, guide, 1, dash);
  render.drawPixelLine((w + 20) / 2, kInset, (w + 20) / 2, h + kInset, guide, 1, dash);
  const size_t n = anchors.size();
  if (n >= 2 && item && object) {
    const int length = std::max(object->endFrame - object->startFrame, 1);
    std::vector<int> xs;
    if (owner && owner->DisplaySectionTime)
      for (int boundary : object->sections) {
        const int x = int(std::lround(double(boundary) / length * w + kInset));
        xs.push_back(x);
        render.drawPixelLine(x, kInset, x, h + kInset, guide);
      }
    if (owner && owner->DisplaySectionPosition) {
      const std::vector<double> positions = pointPositions();
      for (size_t k = 0; k < positions.size(); ++k) {
        const int y = int(std::lround((1 - positions[k]) * h + kInset));
        render.drawPixelLine(kInset, y, w + kInset, y, guide);
        if (owner->DisplaySectionTime && positions.size() == xs.size())
          render.fillEllipse(float(xs[k]) + 0.5f, float(y) + 0.5f, 3, 3, guide);
      }
    }
  }
  if (n < 2)
    return;
  if (cursorFraction >= 0) {
    const int x = int(std::lround(w * cursorFraction)) + kInset;
    render.drawPixelLine(x, 0, x, frame.h, brushes->get(Brushes::FrameCursor));
  }
  const int k = std::max(w / 3, 1);
  std::vector<QPointF> curve;
  curve.reserve(size_t(k) + 1);
  for (int j = 0; j <= k; ++j) {
    const double e = double(j) / k;
    curve.emplace_back(w * e + kInset, (1 - getValue(e)) * h + kInset);
  }
  render.drawPolyline(curve, brushes->get(Brushes::Anchor), 1);
  for (size_t i = 0; i < n; ++i)
    drawControlAnchor(anchors[i], i + 1 < n, i > 0, 0);
  if (hoverIndex >= 0 && hoverIndex < int(n))
    drawControlAnchor(anchors[size_t(hoverIndex)], size_t(hoverIndex) + 1 < n, hoverIndex > 0, hoverPart);
}

} // namespace Component
