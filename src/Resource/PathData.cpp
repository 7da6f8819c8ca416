/*
 * Builds the built-in figures as command lists and replays such a list into a QPainterPath scaled
 * to the caller's rectangle. The figures use different boxes: the quads and the circle keep the
 * default 0 to 1, the polygons and the star use -1 to 1 around their centre, and the heart has a
 * tighter one. The origin and extent stored beside the commands let one mapping serve them all.
 */
#include "Resource/PathData.h"

#include <QPainterPath>
#include <array>
#include <cmath>

namespace Resource {

QPainterPath PathData::createPathGeometry(double x, double y, double w, double h) const
{
  // An extent must not be 0, as it divides here. With origin -1, extent 2 and w = 100 the scale is
  // 50, so -1 lands on the left edge and 1 on the right.
  const PathMapping mapping{x, y, originX, originY, w / extentX, h / extentY};
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const auto& command : commands)
    command->apply(path, mapping);
  return path;
}

namespace {

constexpr double kPi = 3.141592653589793;

// A point of the unit circle at whole degrees, clockwise from straight up.
std::pair<float, float> polar(int degrees, double radius = 1.0)
{
  const double a = degrees * kPi / 180;
  return {float(std::sin(a) * radius), float(-std::cos(a) * radius)};
}

PathData polygon(std::initializer_list<int> angles, double ratio)
{
  PathData data;
  data.originX = data.originY = -1;
  data.extentX = data.extentY = 2;
  // The argument is half the corner angle in radians: 30 degrees for the triangle gives 0.5, 60
  // for the hexagon about 0.866.
  data.innerRatio = float(std::sin(ratio));
  bool first = true;
  for (int angle : angles) {
    const auto [px, py] = polar(angle);
    // The first point is fixed at the top whatever its angle, so the angle list has to begin with
    // 0.
    if (first)
      data.commands.push_back(std::make_unique<PathCommandMoveTo>(0.0f, -1.0f));
    else
      data.commands.push_back(std::make_unique<PathCommandLineTo>(px, py));
    first = false;
  }
  data.commands.push_back(std::make_unique<PathCommandClosePath>());
  return data;
}

PathData quad(std::array<std::pair<float, float>, 4> points)
{
  PathData data;
  data.commands.push_back(std::make_unique<PathCommandMoveTo>(points[0].first, points[0].second));
  for (int i = 1; i < 4; ++i)
    data.commands.push_back(std::make_unique<PathCommandLineTo>(points[i].first, points[i].second));
  data.commands.push_back(std::make_unique<PathCommandClosePath>());
  return data;
}

std::array<PathData, PathData::BuiltinCount> makeBuiltins()
{
  std::array<PathData, PathData::BuiltinCount> list;
  PathData& circle = list[PathData::Circle];
  circle.commands.push_back(std::make_unique<PathCommandMoveTo>(1.0f, 0.5f));
  // Two half turns, because an arc that ends where it starts draws nothing.
  circle.commands.push_back(std::make_unique<PathCommandArcTo>(0.0f, 0.5f, 0.5f, 0.5f, 0.0f, true));
  circle.commands.push_back(std::make_unique<PathCommandArcTo>(1.0f, 0.5f, 0.5f, 0.5f, 0.0f, true));
  circle.commands.push_back(std::make_unique<PathCommandClosePath>());

  list[PathData::Square] = quad({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  list[PathData::Triangle] = polygon({0, 120, 240}, 0.5235987755982988);
  list[PathData::Pentagon] = polygon({0, 72, 144, 216, 288}, 0.9424777960769379);
  list[PathData::Hexagon] = polygon({0, 60, 120, 180, 240, 300}, 1.0471975511965976);

  PathData& star = list[PathData::Star];
  star.originX = star.originY = -1;
  star.extentX = star.extentY = 2;
  star.innerRatio = float(std::sin(0.3141592653589793));
  // About 0.382, the radius at which the inner corners lie on the straight lines between the tips,
  // as in a pentagram.
  const double inner = std::cos(72 * kPi / 180) / std::cos(36 * kPi / 180);
  for (int i = 0; i < 5; ++i) {
    const auto [ox, oy] = polar(i * 72);
    if (i == 0)
      star.commands.push_back(std::make_unique<PathCommandMoveTo>(ox, oy));
    else
      star.commands.push_back(std::make_unique<PathCommandLineTo>(ox, oy));
    const auto [ix, iy] = polar(i * 72 + 36, inner);
    star.commands.push_back(std::make_unique<PathCommandLineTo>(ix, iy));
  }
  star.commands.push_back(std::make_unique<PathCommandClosePath>());

  PathData& heart = list[PathData::Heart];
  heart.originX = heart.originY = 0.09f;
  heart.extentX = heart.extentY = 0.82f;
  heart.innerRatio = 0.6666f;
  heart.commands.push_back(std::make_unique<PathCommandMoveTo>(0.1f, 0.35f));
  // The ends are about 0.403 apart, more than twice the radius of 0.2, so the arc command enlarges
  // the radii to about 0.2016.
  heart.commands.push_back(std::make_unique<PathCommandArcTo>(0.5f, 0.3f, 0.2f, 0.2f, 0.0f, false));
  heart.commands.push_back(std::make_unique<PathCommandArcTo>(0.9f, 0.35f, 0.2f, 0.2f, 0.0f, false));
  heart.commands.push_back(std::make_unique<PathCommandBezier2To>(0.5f, 0.9f, 0.9f, 0.5f));
  heart.commands.push_back(std::make_unique<PathCommandBezier2To>(0.1f, 0.35f, 0.1f, 0.5f));
  heart.commands.push_back(std::make_unique<PathCommandClosePath>());

  list[PathData::Diamond] = quad({{{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}});
  return list;
}

} // namespace

const PathData& PathData::builtin(Builtin which)
{
  // Built on the first call and kept until exit, so the returned reference stays valid;
  // BuiltinCount is not a valid argument.
  static const std::array<PathData, BuiltinCount> list = makeBuiltins();
  return list[std::size_t(which)];
}

} // namespace Resource
