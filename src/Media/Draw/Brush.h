#pragma once
// A drawing brush: one colour, or a two-stop linear gradient whose end points the drawing code
// sets before each use.
#include <QColor>
#include <QPointF>

namespace Media {

struct Brush {
  QColor color; // solid colour, or the first stop of a gradient
  bool gradient = false;
  QColor endColor;    // last stop of a gradient
  QPointF start, end; // gradient line (window pixels)
};

} // namespace Media
