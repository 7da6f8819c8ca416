/*
 * Appends path steps to a QPainterPath, mapping their unit coordinates to pixels first. Order
 * matters, because lines, curves and arcs start where the previous step ended. The arc does most
 * of the work: it needs a centre, a start angle and a signed turn before it can be drawn as
 * cubics.
 */
#include "Resource/PathCommand.h"

#include <QPainterPath>
#include <cmath>

namespace Resource {

void PathCommandMoveTo::apply(QPainterPath& path, const PathMapping& m) const { path.moveTo(m.mapX(x), m.mapY(y)); }

void PathCommandLineTo::apply(QPainterPath& path, const PathMapping& m) const { path.lineTo(m.mapX(x), m.mapY(y)); }

void PathCommandBezier2To::apply(QPainterPath& path, const PathMapping& m) const
{
  path.quadTo(m.mapX(controlX), m.mapY(controlY), m.mapX(x), m.mapY(y));
}

void PathCommandClosePath::apply(QPainterPath& path, const PathMapping&) const { path.closeSubpath(); }

// Qt has no end-point arc: the arc is turned into its centre form (with radii scaled up when they
// cannot span the two points) and drawn as cubic curves of at most a quarter turn each.
void PathCommandArcTo::apply(QPainterPath& path, const PathMapping& m) const
{
  // This point is already in pixels, so only the end point goes through the mapping.
  const QPointF start = path.currentPosition();
  const double x1 = start.x(), y1 = start.y();
  const double x2 = m.mapX(x), y2 = m.mapY(y);
  double rx = std::fabs(double(float(radiusX * m.sx))), ry = std::fabs(double(float(radiusY * m.sy)));
  // Coinciding ends add nothing, so a full ellipse has to be made of two arcs.
  if (x1 == x2 && y1 == y2)
    return;
  if (rx == 0 || ry == 0) {
    path.lineTo(x2, y2);
    return;
  }
  const double phi = double(rotation) * 3.141592653589793 / 180.0;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const double x1p = cosPhi * dx + sinPhi * dy;
  const double y1p = -sinPhi * dx + cosPhi * dy;
  // Above 1 the ellipse is too small to join the points; growing both radii by the root makes it
  // just reach, with its centre midway between them.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After that growth num should be 0 but may round below it; the clamp keeps the root from
  // becoming NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  if (bool(largeArc) == bool(sweep))
    coef = -coef;
  const double cxp = coef * rx * y1p / ry;
  const double cyp = -coef * ry * x1p / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  const double theta1 = std::atan2(uy, ux);
  // atan2 gives the shorter turn; the sweep flag then fixes its sign, so -90 degrees with sweep
  // set becomes 270.
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (sweep && delta < 0)
    delta += 2 * 3.141592653589793;
  else if (!sweep && delta > 0)
    delta -= 2 * 3.141592653589793;

  // The small subtraction stops rounding from adding a segment: a half turn gives 2, not 3.
  const int segments = std::max(1, int(std::ceil(std::fabs(delta) / (3.141592653589793 / 2) - 1e-9)));
  const double step = delta / segments;
  // Handle length per unit of the derivative, about 0.5523 for a quarter turn; its sign follows
  // the step, which also serves negative turns.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  const auto point = [&](double t, double& px, double& py, double& tx, double& ty) {
    const double ex = rx * std::cos(t), ey = ry * std::sin(t);
    px = cx + cosPhi * ex - sinPhi * ey;
    py = cy + sinPhi * ex + cosPhi * ey;
    const double dex = -rx * std::sin(t), dey = ry * std::cos(t);
    tx = cosPhi * dex - sinPhi * dey;
    ty = sinPhi * dex + cosPhi * dey;
  };
  double t = theta1;
  for (int i = 0; i < segments; ++i) {
    double ax, ay, atx, aty, bx, by, btx, bty;
    point(t, ax, ay, atx, aty);
    point(t + step, bx, by, btx, bty);
    // The last segment ends on the exact mapped point, so rounding leaves no gap before the next
    // step.
    if (i == segments - 1) {
      bx = x2;
      by = y2;
    }
    path.cubicTo(ax + k * atx, ay + k * aty, bx - k * btx, by - k * bty, bx, by);
    t += step;
  }
}

} // namespace Resource
