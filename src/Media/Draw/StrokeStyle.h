#pragma once
// How a line is stroked: caps, join, miter limit and dashes (lengths in units of the stroke width).
#include <Qt>
#include <vector>

namespace Media {

struct StrokeStyle {
  Qt::PenCapStyle cap = Qt::FlatCap;
  Qt::PenJoinStyle join = Qt::MiterJoin;
  float miterLimit = 10.0f;
  Qt::PenStyle dash = Qt::SolidLine; // Qt::CustomDashLine uses the pattern below
  std::vector<double> pattern;
};

} // namespace Media
