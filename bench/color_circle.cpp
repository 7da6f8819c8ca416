// The colour circle of the colour setting window at 200, 400 and 800 px (800: a 400 px circle on
// a screen at twice the pixel density): one ring-drag step (the hue from the mouse, the square
// made again for the new hue, ring and square drawn onto a back buffer; goal at 400: 2 ms), and
// the whole image made from nothing (after a resize or a new top angle).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "Component/ColorSetting/EffectColorCircleControl.h"

namespace {

using Circle = Component::EffectColorCircleControl;

void ringDragStep(benchmark::State& state)
{
  const int side = int(state.range(0)) + 2;
  const Circle::Geometry g = Circle::geometry(side, side);
  // the ring is kept in the back buffer's format, as the control keeps it
  const QImage ring = Circle::renderRing(g, 60).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage back(side, side, QImage::Format_ARGB32_Premultiplied);
  Media::HSV hsv{0, 1, 1};
  int step = 0;
  for (auto _ : state) {
    // the pointer walks round the ring, one degree per step
    const float a = float(step++ % 360) * 3.14159265f / 180.0f;
    const int x = g.x0 + g.C / 2 + int(float(g.C / 2 - g.R / 2) * std::sin(a));
    const int y = g.y0 + g.C / 2 - int(float(g.C / 2 - g.R / 2) * std::cos(a));
    Circle::positionToHsv(g, Circle::Ring, x, y, 60, hsv);
    const QImage square = Circle::renderSquare(g, hsv.h).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&back);
    p.drawImage(g.x0, g.y0, ring);
    p.drawImage(g.x0 + g.O, g.y0 + g.O, square);
    p.end();
    benchmark::DoNotOptimize(back.constBits());
  }
}
BENCHMARK(ringDragStep)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

void wholeImage(benchmark::State& state)
{
  const int side = int(state.range(0)) + 2;
  const Circle::Geometry g = Circle::geometry(side, side);
  for (auto _ : state) {
    const QImage ring = Circle::renderRing(g, 60);
    const QImage square = Circle::renderSquare(g, 0.3f);
    benchmark::DoNotOptimize(ring.constBits());
    benchmark::DoNotOptimize(square.constBits());
  }
}
BENCHMARK(wholeImage)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace
