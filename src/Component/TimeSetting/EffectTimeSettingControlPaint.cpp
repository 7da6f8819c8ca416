/*
 * Draws the time-curve editor: the framed unit square with its guides, the sampled curve, the
 * timeline cursor, and the anchors with their handles. The parts are laid down back to front, so
 * the hovered anchor ends on top. Plot positions are fractions scaled by the plot size and moved
 * in by a fixed inset, with y flipped because progress grows upwards. The circles come from a
 * small image cache that has to be filled before the first anchor is drawn.
 */
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <algorithm>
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
  // Anchors are many: their circles are small images drawn once per paint, their handle lines
  // one batch per brush, so a drag over a long curve stays quick.
  QPainter& p = render.painter();
  const float w = float(plotWidth), h = float(plotHeight);
  const QPointF at(render.originX + w * a.x + kInset, render.originY + (1 - a.y) * h + kInset);
  const QPointF v(w * a.handleX, -h * a.handleY);
  const double length = std::hypot(v.x(), v.y());
  // Cuts 4 pixels off the handle line so that it does not cross the ring's hollow middle: a 20
  // pixel handle keeps 0.8 of its length, 16 pixels. Under 4 pixels the line shrinks to nothing,
  // which also keeps a zero-length handle from dividing by zero.
  const QPointF s = length >= 4 ? v * (1 - 4 / length) : QPointF(0, 0); // the line stops short of the point
  std::vector<QLineF> lines;
  if (backward)
    lines.emplace_back(at - s, at);
  if (forward)
    lines.emplace_back(at + s, at);
  if (!lines.empty()) {
    QPen pen(brushes->get(highlight ? Brushes::AnchorSelect : Brushes::Anchor).color, 2, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.drawLines(lines.data(), int(lines.size()));
  }
  // Rounding the centre puts the image on whole pixels; half the 14 pixel size then brings the
  // image's middle, (7, 7), onto the point.
  const auto stamp = [&](const QImage& sprite, QPointF centre) {
    p.drawImage(QPointF(std::round(centre.x()) - sprite.width() / 2, std::round(centre.y()) - sprite.height() / 2),
                sprite);
  };
  stamp(sprites_[kDotSprite], at);
  if (backward)
    stamp(sprites_[kOutRingSprite], at - v);
  if (forward)
    stamp(sprites_[kInRingSprite], at + v);
  if (highlight == kForwardHandle)
    stamp(sprites_[kInSelectSprite], at + v);
  else if (highlight == kBackHandle)
    stamp(sprites_[kOutSelectSprite], at - v);
  else if (highlight == kEndAnchor || highlight == kMiddleAnchor)
    stamp(sprites_[kAnchorSelectSprite], at);
}

void EffectTimeSettingControl::makeSprites()
{
  // a circle centred on the middle of an even-sized image, filled or outlined
  const auto make = [](const QColor& colour, double radius, double stroke) {
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (stroke > 0) {
      painter.setPen(QPen(colour, stroke));
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
    }
    painter.drawEllipse(QPointF(7, 7), radius, radius);
    return image;
  };
  const QColor anchor = brushes->get(Brushes::Anchor).color, in = brushes->get(Brushes::AnchorIn).color,
               out = brushes->get(Brushes::AnchorOut).color, select = brushes->get(Brushes::AnchorSelect).color;
  const QRgb key[] = {anchor.rgba(), in.rgba(), out.rgba(), select.rgba()};
  // The images are kept between paints and made again only when one of the four colours differs.
  // The flag covers the first call, when the stored colours are still zeros.
  if (spritesMade_ && std::equal(std::begin(key), std::end(key), spriteColours_.begin()))
    return;
  spritesMade_ = true;
  std::copy(std::begin(key), std::end(key), spriteColours_.begin());
  sprites_[kDotSprite] = make(anchor, 4, 0);
  sprites_[kInRingSprite] = make(in, 3.5, 2);
  sprites_[kOutRingSprite] = make(out, 3.5, 2);
  sprites_[kInSelectSprite] = make(in, 4.5, 0);
  sprites_[kOutSelectSprite] = make(out, 4.5, 0);
  sprites_[kAnchorSelectSprite] = make(select, 5, 0);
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
        // Boundaries are frames counted from the object's start, so dividing by its length gives
        // the time fraction: boundary 30 of 120 frames in a 300 pixel plot lands at 75 + 10 = 85.
        const int x = int(std::lround(double(boundary) / length * w + kInset));
        xs.push_back(x);
        render.drawPixelLine(x, kInset, x, h + kInset, guide);
      }
    if (owner && owner->DisplaySectionPosition) {
      const std::vector<double> positions = pointPositions();
      for (size_t k = 0; k < positions.size(); ++k) {
        const int y = int(std::lround((1 - positions[k]) * h + kInset));
        render.drawPixelLine(kInset, y, w + kInset, y, guide);
        // A dot marks where the two guides of one point cross, which needs the k-th position to
        // belong to the k-th boundary; with differing counts there is no pairing and xs[k] could
        // run past the end.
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
  // One sample about every 3 pixels: a 300 pixel plot gives 100 steps and 101 points. The minimum
  // of one step keeps the division below valid on a plot under 3 pixels wide.
  const int k = std::max(w / 3, 1);
  std::vector<QPointF> curve;
  curve.reserve(size_t(k) + 1);
  for (int j = 0; j <= k; ++j) {
    const double e = double(j) / k;
    curve.emplace_back(render.originX + w * e + kInset, render.originY + (1 - getValue(e)) * h + kInset);
  }
  QPainter& p = render.painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(brushes->get(Brushes::Anchor).color, 1);
  pen.setCosmetic(true); // one pixel wide, drawn by the fast line rasterizer
  p.setPen(pen);
  p.drawPolyline(curve.data(), int(curve.size()));
  makeSprites();
  for (size_t i = 0; i < n; ++i)
    drawControlAnchor(anchors[i], i + 1 < n, i > 0, 0);
  // Drawn a second time so that the highlight lies over neighbouring anchors; the range test skips
  // -1 and an index past the end of the list.
  if (hoverIndex >= 0 && hoverIndex < int(n))
    drawControlAnchor(anchors[size_t(hoverIndex)], size_t(hoverIndex) + 1 < n, hoverIndex > 0, hoverPart);
  p.restore();
}

} // namespace Component
