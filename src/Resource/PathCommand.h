#pragma once
// The steps of a figure path in the path's own unit space: move, line, elliptic arc (end-point
// form), quadratic curve and close. Each appends itself to a painter path through the mapping of
// the path's box into a rectangle.
#include <cstdint>

class QPainterPath;

namespace Resource {

// Unit space to pixels: x' = x0 + (x - ox) * sx, in double precision, stored as floats.
struct PathMapping {
  double x0, y0, ox, oy, sx, sy;
  float mapX(double x) const { return float(x0 + (x - ox) * sx); }
  float mapY(double y) const { return float(y0 + (y - oy) * sy); }
};

class PathCommand {
public:
  virtual ~PathCommand() = default;
  virtual void apply(QPainterPath& path, const PathMapping& mapping) const = 0;
};

class PathCommandMoveTo : public PathCommand {
public:
  PathCommandMoveTo(float x, float y) : x(x), y(y) {}
  void apply(QPainterPath& path, const PathMapping& mapping) const override;
  float x, y;
};

class PathCommandLineTo : public PathCommand {
public:
  PathCommandLineTo(float x, float y) : x(x), y(y) {}
  void apply(QPainterPath& path, const PathMapping& mapping) const override;
  float x, y;
};

// An elliptic arc from the current point to the end point; radii too small to reach it are
// scaled up, as for SVG arcs. The sweep flag set means clockwise on the screen (y down).
class PathCommandArcTo : public PathCommand {
public:
  PathCommandArcTo(float x, float y, float radiusX, float radiusY, float rotation, bool largeArc, bool sweep = true)
      : x(x), y(y), radiusX(radiusX), radiusY(radiusY), rotation(rotation), largeArc(largeArc), sweep(sweep)
  {}
  void apply(QPainterPath& path, const PathMapping& mapping) const override;
  float x, y, radiusX, radiusY, rotation;
  std::uint8_t largeArc, sweep;
};

class PathCommandBezier2To : public PathCommand {
public:
  PathCommandBezier2To(float x, float y, float controlX, float controlY)
      : x(x), y(y), controlX(controlX), controlY(controlY)
  {}
  void apply(QPainterPath& path, const PathMapping& mapping) const override;
  float x, y, controlX, controlY;
};

class PathCommandClosePath : public PathCommand {
public:
  void apply(QPainterPath& path, const PathMapping& mapping) const override;
};

} // namespace Resource
