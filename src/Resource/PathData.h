#pragma once
// A figure's outline as a small path program in its own box (origin and extent), with the inner
// ratio: how far an outline must move in per unit of line width to stay inside the box. The eight
// built-in paths are made once and never change.
#include <memory>
#include <vector>

#include "Resource/PathCommand.h"

namespace Resource {

class PathData {
public:
  enum Builtin { Circle, Square, Triangle, Pentagon, Hexagon, Star, Heart, Diamond, BuiltinCount };

  float originX = 0, originY = 0;
  float extentX = 1, extentY = 1;
  float innerRatio = 1;
  std::vector<std::unique_ptr<PathCommand>> commands;

  // The path mapped into the rectangle (x, y, w, h), filled by the winding rule.
  QPainterPath createPathGeometry(double x, double y, double w, double h) const;

  static const PathData& builtin(Builtin which);
};

} // namespace Resource
