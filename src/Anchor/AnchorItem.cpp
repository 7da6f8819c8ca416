/*
 * Turns a handle's clip space points into pixels and tests the mouse against them.
 * updatePixelPoints must run first, since contains and fitThinPolygon work on the pixelPoints and
 * centre it leaves. It starts again from the unchanged points on each call, so its adjustments do
 * not pile up. The same kind numbers steer the point counts, the adjustments and the hit shapes,
 * so a change to one kind has to agree in all three.
 */
#include "Anchor/AnchorItem.h"

#include <algorithm>
#include <cmath>

namespace Anchor {

namespace {

using Point = AnchorItem::Point;

float distance(const Point& a, const Point& b) { return std::hypot(a.first - b.first, a.second - b.second); }

// Distance of p from the line through a and b (from a when the two coincide).
float lineDistance(const Point& p, const Point& a, const Point& b)
{
  const float dx = b.first - a.first, dy = b.second - a.second;
  const float length = std::hypot(dx, dy);
  if (length == 0)
    return distance(p, a);
  return std::fabs(dx * (p.second - a.second) - dy * (p.first - a.first)) / length;
}

bool finite(const Point& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

} // namespace

// updatePixelPoints and contains both refuse an item below this count, which is what makes their
// fixed indexes such as pixelPoints[2] valid. A new kind that reads more than one point needs a
// case here.
std::size_t AnchorItem::pointsNeeded(int kind)
{
  switch (kind) {
  case 1:
  case 10:
  case 11:
  case 13:
    return 2;
  case 4:
  case 5:
  case 9:
    return 3;
  case 14:
    return 0;
  default:
    return 1;
  }
}

bool AnchorItem::updatePixelPoints(float cx, float cy, float sx, float sy)
{
  radius = 0;
  pixelPoints.clear();
  if (points.size() < pointsNeeded(kind))
    return false;
  pixelPoints.reserve(points.size());
  float mx = 0, my = 0;
  for (const Point& p : points) {
    // A clip x of 0.5 with cx = 400 and sx = 400 lands on pixel 600. Nothing here flips y, so the
    // sign of sy has to.
    const Point q{cx + p.first * sx, cy + p.second * sy};
    if (!finite(q))
      return false;
    pixelPoints.push_back(q);
    mx += q.first;
    my += q.second;
  }
  center = pixelPoints.empty() ? Point{cx, cy} : Point{mx / float(pixelPoints.size()), my / float(pixelPoints.size())};
  if (kind == 9) {
    bool thin = false;
    const std::size_t n = pixelPoints.size();
    // A 100 by 10 rectangle has its centre 5 pixels from the long edges, under 8, and is widened;
    // a 16 by 16 square, at exactly 8, is kept.
    for (std::size_t i = 0; i < n && !thin; ++i)
      thin =
          distance(pixelPoints[i], center) <= 1 || lineDistance(center, pixelPoints[i], pixelPoints[(i + 1) % n]) < 8;
    if (thin)
      fitThinPolygon();
    for (const Point& q : pixelPoints)
      radius = std::max(radius, distance(q, center));
  } else if (kind == 5) {
    const Point c = pixelPoints[0];
    Point moved = c;
    for (int i = 1; i <= 2; ++i) {
      const Point& n = pixelPoints[i];
      const float d = distance(c, n);
      // At d = 8 push is 0.5, so this corner moves 4 pixels away from its neighbour. Each of the
      // two pushes is measured from the unmoved c, so their order does not matter. At d = 0 there
      // is no direction to move in, and the test also prevents a division by zero.
      if (d > 0 && d < 16) {
        const float push = (16 - d) / 2 / d;
        moved.first += (c.first - n.first) * push;
        moved.second += (c.second - n.second) * push;
      }
    }
    pixelPoints[0] = moved;
  } else if (kind == 4) {
    const Point origin = pixelPoints[0], end = pixelPoints[1];
    // The third point marks one unit at the origin's depth, so dividing by u takes the depth out
    // of the axis length. With u = 4, an end 200 pixels away comes to 50 and the factor to 0.8.
    const float u = distance(origin, pixelPoints[2]);
    pixelPoints[1] =
        u > 0 ? Point{origin.first + (end.first - origin.first) / u, origin.second + (end.second - origin.second) / u}
              : origin;
    // The axis factor the effect scales a drag along the axis by; an axis of no length on the
    // screen does not move its value.
    const float length = distance(pixelPoints[1], origin);
    const float factor = 40 / length;
    vectorC = {std::isfinite(factor) ? factor : 0.0f, 0, 0, 0};
  }
  return true;
}

void AnchorItem::fitThinPolygon()
{
  const std::size_t n = pixelPoints.size();
  if (n == 0)
    return;
  std::size_t longest = 0;
  float longestLength = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = distance(pixelPoints[i], pixelPoints[(i + 1) % n]);
    if (d > longestLength) {
      longestLength = d;
      longest = i;
    }
  }
  const float cx = center.first, cy = center.second;
  // With every edge under a pixel there is no reliable direction to align to, so the box follows
  // the screen axes.
  if (longestLength < 1) {
    pixelPoints = {{cx - 8, cy - 8}, {cx + 8, cy - 8}, {cx + 8, cy + 8}, {cx - 8, cy + 8}};
    return;
  }
  const Point& a = pixelPoints[longest];
  const Point& b = pixelPoints[(longest + 1) % n];
  const float ux = (b.first - a.first) / longestLength, uy = (b.second - a.second) / longestLength;
  const float vx = -uy, vy = ux;
  // Extents along the longest edge (u) and across it (v), relative to the centre. The 100 by 10
  // rectangle spans -5 to 5 in v, and widen adds 3 on each side to reach 16.
  float minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY;
  for (const Point& p : pixelPoints) {
    const float px = p.first - cx, py = p.second - cy;
    const float pu = px * ux + py * uy, pv = px * vx + py * vy;
    minU = std::min(minU, pu);
    maxU = std::max(maxU, pu);
    minV = std::min(minV, pv);
    maxV = std::max(maxV, pv);
  }
  const auto widen = [](float& lo, float& hi) {
    if (hi - lo < 16) {
      const float grow = (16 - (hi - lo)) / 2;
      lo -= grow;
      hi += grow;
    }
  };
  widen(minU, maxU);
  widen(minV, maxV);
  const auto back = [&](float pu, float pv) { return Point{cx + pu * ux + pv * vx, cy + pu * uy + pv * vy}; };
  pixelPoints = {back(minU, minV), back(maxU, minV), back(maxU, maxV), back(minU, maxV)};
}

bool AnchorItem::contains(float x, float y) const
{
  if (pixelPoints.size() < pointsNeeded(kind) || pixelPoints.empty())
    return false;
  const auto within = [&](const Point& p, float r) {
    const float dx = x - p.first, dy = y - p.second;
    return dx * dx + dy * dy <= r * r;
  };
  switch (kind) {
  case 1: {
    const Point& a = pixelPoints[0];
    const Point& b = pixelPoints[1];
    return x >= std::min(a.first, b.first) && x <= std::max(a.first, b.first) && y >= std::min(a.second, b.second) &&
           y <= std::max(a.second, b.second);
  }
  case 4:
    return within(pixelPoints[1], 5);
  case 5:
    return std::fabs(x - pixelPoints[0].first) <= 6 && std::fabs(y - pixelPoints[0].second) <= 6;
  case 6:
    return within(pixelPoints[0], 20);
  case 7:
    return within(pixelPoints[0], 10);
  case 8:
    return within(pixelPoints[0], 36);
  case 9: {
    // Non-zero winding, every edge from q to p starting with the last point to the first.
    int winding = 0;
    const std::size_t n = pixelPoints.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Point& q = pixelPoints[(i + n - 1) % n];
      const Point& p = pixelPoints[i];
      const auto crossingRight = [&] {
        const float t = (y - q.second) / (p.second - q.second);
        return q.first + t * (p.first - q.first) > x;
      };
      // One end of the range is included and the other is not, so a corner level with y is not
      // counted twice. Level edges match neither test, which keeps the division in crossingRight
      // away from zero.
      if (q.second <= y && y < p.second && crossingRight())
        ++winding;
      else if (p.second <= y && y < q.second && crossingRight())
        --winding;
    }
    return winding != 0;
  }
  default:
    return false;
  }
}

} // namespace Anchor
