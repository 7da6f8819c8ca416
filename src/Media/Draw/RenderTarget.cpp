/*
 * Draws shapes, text, images and icons into a window's back buffer through one shared QPainter. A
 * DrawScope has to be alive first: it opens the device if needed, moves the target's area and
 * origin, usually sets a clip, and undoes this in its destructor. The drawing methods add the
 * origin to the coordinates they are given and wrap their changes of painter state in save() and
 * restore(). The nesting count in RenderTargetWindow tells painter() whether drawing is allowed
 * and endDraw() when to close the device.
 */
#include "Media/Draw/RenderTarget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <stdexcept>

#include "Media/Draw/RenderTargetWindow.h"

namespace Media {
namespace {

// The gradient's end points reach Qt unchanged, in painter coordinates and not relative to the
// origin. PadSpread holds the end colours beyond both points.
QBrush toQBrush(const Brush& b)
{
  if (!b.gradient)
    return QBrush(b.color);
  QLinearGradient g(b.start, b.end);
  g.setColorAt(0, b.color);
  g.setColorAt(1, b.endColor);
  g.setSpread(QGradient::PadSpread);
  return QBrush(g);
}

QPen toQPen(const Brush& b, float width, const StrokeStyle* style)
{
  QPen pen(toQBrush(b), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  if (style) {
    pen.setCapStyle(style->cap);
    pen.setJoinStyle(style->join);
    pen.setMiterLimit(style->miterLimit);
    // setDashPattern() itself switches the pen to Qt::CustomDashLine. Dashes count in pen widths:
    // a pattern of 3, 2 at width 2 draws 6 pixels and skips 4.
    if (style->dash == Qt::CustomDashLine)
      pen.setDashPattern(QList<qreal>(style->pattern.begin(), style->pattern.end()));
    else
      pen.setStyle(style->dash);
  }
  return pen;
}

} // namespace

QPainter& RenderTarget::painter()
{
  if (!window || window->nesting <= 0)
    throw std::logic_error("drawing outside a draw scope.\n\n[Place]\nMedia::RenderTarget::painter()");
  return window->painter();
}

RenderTarget::DrawScope::DrawScope(RenderTarget& target, int left, int top, int right, int bottom, bool absolute)
    : target_(target), x_(target.x), y_(target.y), width_(target.width), height_(target.height),
      originX_(target.originX), originY_(target.originY)
{
  RenderTargetWindow* w = target.window;
  // Checked before anything changes: a constructor that throws runs no destructor, so nothing
  // would undo a half-made scope.
  if (!w)
    throw std::logic_error("render target not bound.\n\n[Place]\nMedia::RenderTarget::DrawScope::DrawScope()");
  if (w->nesting == 0)
    w->beginDraw();
  ++w->nesting;
  if (absolute) {
    target.x = left;
    target.y = top;
    target.width = right - left;
    target.height = bottom - top;
    target.originX = left;
    target.originY = top;
    // The area is unchanged, so the current clip stays; clip_ remains false and tells the
    // destructor that there is no save() to undo.
    if (target.x == x_ && target.y == y_ && target.width == width_ && target.height == height_)
      return;
  } else {
    // Offsets count from the parent's area, not its origin: with x_ = 10, left = 5 and right = 25
    // the area starts at 15 and is 20 wide.
    target.x = x_ + left;
    target.y = y_ + top;
    target.width = right - left;
    target.height = bottom - top;
    target.originX = target.x;
    target.originY = target.y;
  }
  QPainter& p = w->painter();
  p.save();
  // Intersecting keeps a nested area inside its parent's clip. If right is less than left, the
  // clip is empty.
  p.setClipRect(QRect(target.x, target.y, std::max(0, target.width), std::max(0, target.height)),
                p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip_ = true;
}

RenderTarget::DrawScope::~DrawScope()
{
  // The painter state goes back first, because endDraw() closes the device at the outermost scope.
  // Scopes must end in reverse order of creation, as each puts back the values it found.
  if (clip_)
    target_.window->painter().restore();
  target_.x = x_;
  target_.y = y_;
  target_.width = width_;
  target_.height = height_;
  target_.originX = originX_;
  target_.originY = originY_;
  target_.endDraw();
}

void RenderTarget::endDraw()
{
  if (!window || window->nesting <= 0)
    return;
  if (--window->nesting == 0)
    window->endDevice();
}

void RenderTarget::drawText(const std::wstring& text, const QFont& font, const Brush& brush, int x0, int y0, int w,
                            int h)
{
  QPainter& p = painter();
  const int left = originX + x0, top = originY + y0;
  // With x = 10, width = 100, originX = 10, x0 = 5 and w = 0, left is 15 and right is 110, a box
  // 95 wide.
  const int right = w ? left + w : this->x + this->width;
  const int bottom = h ? top + h : this->y + this->height;
  p.save();
  p.setFont(font);
  p.setPen(QPen(toQBrush(brush), 1));
  const QRect r(left, top, std::max(0, right - left), std::max(0, bottom - top));
  p.setClipRect(r, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdWString(text));
  p.restore();
}

void RenderTarget::drawTextLayout(const QTextLayout& layout, float x0, float y0, const Brush& brush)
{
  QPainter& p = painter();
  p.save();
  p.setPen(QPen(toQBrush(brush), 1));
  layout.draw(&p, QPointF(originX + x0, originY + y0));
  p.restore();
}

void RenderTarget::drawRect(int left, int top, int right, int bottom, const Brush& brush, float strokeWidth,
                            const StrokeStyle* style)
{
  QPainter& p = painter();
  p.save();
  p.setPen(toQPen(brush, strokeWidth, style));
  p.setBrush(Qt::NoBrush);
  // For left = 0 and right = 10 the outline runs from 0.5 to 9.5, through the centres of pixels 0
  // and 9.
  p.drawRect(QRectF(originX + left + 0.5, originY + top + 0.5, right - left - 1.0, bottom - top - 1.0));
  p.restore();
}

void RenderTarget::drawPixelLine(int x0, int y0, int x1, int y1, const Brush& brush, float strokeWidth,
                                 const StrokeStyle* style)
{
  QPainter& p = painter();
  p.save();
  p.setPen(toQPen(brush, strokeWidth, style));
  // Row 3 becomes y = 3.5, so a stroke of width 1 spans 3 to 4, exactly that row.
  p.drawLine(QPointF(originX + x0 + 0.5, originY + y0 + 0.5), QPointF(originX + x1 + 0.5, originY + y1 + 0.5));
  p.restore();
}

// Unlike drawPixelLine, this adds no half pixel, so whole coordinates lie on pixel borders: a line
// of width 1 at y = 3 spans 2.5 to 3.5 and is smoothed over two rows.
void RenderTarget::drawLine(float x0, float y0, float x1, float y1, const Brush& brush, float strokeWidth,
                            const StrokeStyle* style)
{
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(toQPen(brush, strokeWidth, style));
  p.drawLine(QPointF(originX + x0, originY + y0), QPointF(originX + x1, originY + y1));
  p.restore();
}

void RenderTarget::drawPolyline(const std::vector<QPointF>& points, const Brush& brush, float strokeWidth,
                                const StrokeStyle* style)
{
  // A single point makes no line. Returning before painter() also means that such a call needs no
  // open scope.
  if (points.size() < 2)
    return;
  QPainterPath path(points[0] + QPointF(originX, originY));
  for (size_t i = 1; i < points.size(); ++i)
    path.lineTo(points[i] + QPointF(originX, originY));
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(toQPen(brush, strokeWidth, style));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

void RenderTarget::drawEllipse(float cx, float cy, float rx, float ry, const Brush& brush, float strokeWidth,
                               const StrokeStyle* style)
{
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(toQPen(brush, strokeWidth, style));
  p.setBrush(Qt::NoBrush);
  // The stroke is centred on the radius: rx = 10 with a width of 2 reaches 11 from the centre.
  p.drawEllipse(QPointF(originX + cx, originY + cy), rx, ry);
  p.restore();
}

void RenderTarget::fillEllipse(float cx, float cy, float rx, float ry, const Brush& brush)
{
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(toQBrush(brush));
  p.drawEllipse(QPointF(originX + cx, originY + cy), rx, ry);
  p.restore();
}

void RenderTarget::drawBitmap(const QImage& bitmap, int left, int top, int right, int bottom, float opacity,
                              Interpolation mode)
{
  QPainter& p = painter();
  p.save();
  p.setOpacity(opacity);
  p.setRenderHint(QPainter::SmoothPixmapTransform, mode == Interpolation::Linear);
  p.drawImage(QRectF(originX + left, originY + top, right - left, bottom - top), bitmap);
  p.restore();
}

void RenderTarget::fillRect(float left, float top, float right, float bottom, const Brush& brush)
{
  painter().fillRect(QRectF(originX + left, originY + top, right - left, bottom - top), toQBrush(brush));
}

void RenderTarget::fillBackground(const Brush& brush)
{
  // The area is already in absolute window pixels, so no origin is added.
  painter().fillRect(QRect(x, y, width, height), toQBrush(brush));
}

// Takes the brush by value because its end points are overwritten to run level across the
// rectangle: with originX = 20, left = 0 and right = 100, from 20 to 120. A brush without its
// gradient flag still fills with one colour.
void RenderTarget::fillGradientRect(int left, int top, int right, int bottom, Brush brush)
{
  const double mid = originY + (top + bottom) / 2.0;
  brush.start = QPointF(originX + left, mid);
  brush.end = QPointF(originX + right, mid);
  painter().fillRect(QRectF(originX + left, originY + top, right - left, bottom - top), toQBrush(brush));
}

void RenderTarget::drawPath(const std::vector<QPointF>& points, const Brush& brush, float strokeWidth,
                            const StrokeStyle* style)
{
  if (points.empty())
    return;
  QPainterPath path(points[0] + QPointF(originX, originY));
  for (size_t i = 1; i < points.size(); ++i)
    path.lineTo(points[i] + QPointF(originX, originY));
  // Closing the path gives the first point a proper join instead of two line caps.
  path.closeSubpath();
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(toQPen(brush, strokeWidth, style));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

void RenderTarget::fillPolygon(const std::vector<QPointF>& points, const Brush& brush)
{
  if (points.size() < 3)
    return;
  QPainterPath path(points[0] + QPointF(originX, originY));
  for (size_t i = 1; i < points.size(); ++i)
    path.lineTo(points[i] + QPointF(originX, originY));
  path.closeSubpath();
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, toQBrush(brush));
  p.restore();
}

void RenderTarget::fillPath(const QPointF points[3], const Brush& brush)
{
  QPainterPath path(points[0] + QPointF(originX, originY));
  path.lineTo(points[1] + QPointF(originX, originY));
  path.lineTo(points[2] + QPointF(originX, originY));
  path.closeSubpath();
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, toQBrush(brush));
  p.restore();
}

void RenderTarget::drawIcon(const IconGlyph& icon, float x0, float y0, float sx, float sy, const Brush& brush)
{
  // The origin is left out because fillPath() and fillRect() add it themselves; the segments below
  // are painted directly and add it by hand.
  auto map = [&](float px, float py) { return QPointF(px * sx + x0, py * sy + y0); };
  if (icon.hasTriangle) {
    const QPointF pts[3] = {map(icon.triangle[0].x, icon.triangle[0].y), map(icon.triangle[1].x, icon.triangle[1].y),
                            map(icon.triangle[2].x, icon.triangle[2].y)};
    fillPath(pts, brush);
  }
  if (icon.hasRect) {
    const QPointF a = map(icon.rect[0], icon.rect[1]), b = map(icon.rect[2], icon.rect[3]);
    fillRect(float(a.x()), float(a.y()), float(b.x()), float(b.y()), brush);
  }
  if (icon.segments.empty())
    return;
  QPainter& p = painter();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const auto& s : icon.segments) {
    // Widths scale with sy alone, so strokes are equally thick in all directions even when sx
    // differs: 0.1 at sy = 20 gives 2 pixels. Round caps let segments that share an end point meet
    // without a notch.
    p.setPen(QPen(toQBrush(brush), s.width * sy, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF a = map(s.x0, s.y0) + QPointF(originX, originY), b = map(s.x1, s.y1) + QPointF(originX, originY);
    if (a == b)
      p.drawPoint(a); // a zero-length segment is a round dot
    else
      p.drawLine(a, b);
  }
  p.restore();
}

} // namespace Media
