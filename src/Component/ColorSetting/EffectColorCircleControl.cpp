/*
 * Lays out, draws and hit-tests a hue ring around a saturation/value square, and turns mouse drags
 * into colours. Geometry is recomputed on each move of the control, and the picture, the hit test
 * and the picks all read it, so they agree on where the parts lie. A press fixes the dragged part
 * and opens a gesture on the owner; drag steps write the owner's HSV and colour and apply them;
 * release closes the gesture. The two images are rebuilt when their size, the top angle or the hue
 * no longer matches.
 */
#include "Component/ColorSetting/EffectColorCircleControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

constexpr float kPi = 3.14159265358979323846f;

int roundHalfAway(float v) { return int(std::lround(v)); }

std::vector<QPointF> rectPath(float l, float t, float r, float b)
{
  return {QPointF(l, t), QPointF(r, t), QPointF(r, b), QPointF(l, b)};
}

} // namespace

EffectColorCircleControl::Geometry EffectColorCircleControl::geometry(int width, int height)
{
  Geometry g;
  // One pixel stays free on each side. The square is the one inscribed in the ring's inner circle
  // (side = diameter times 0.7071), less 4 for a gap. A 202 by 220 control gives C 200, R 25, N =
  // trunc(150 * 0.7071) - 4 = 102, O 49, x0 1 and y0 10. The shorter side must be at least 13 (C
  // 11, N 2) for anything to show.
  g.C = std::max(std::min(width, height) - 2, 0);
  g.R = g.C / 8;
  g.N = std::max(0, int(std::trunc(float(g.C - 2 * g.R) * 0.70710677f)) - 4);
  // A square of one pixel has no saturation or value range to pick from (the picks divide by
  // N - 1): such a circle is not shown at all.
  if (g.N < 2) {
    g.N = 0;
    g.C = 0;
    g.R = 0;
  }
  g.O = (g.C - g.N) / 2;
  g.x0 = (width - g.C) / 2;
  g.y0 = (height - g.C) / 2;
  return g;
}

QImage EffectColorCircleControl::renderRing(const Geometry& g, int angle)
{
  if (g.C <= 0)
    return {};
  QImage image(g.C, g.C, QImage::Format_RGBA8888_Premultiplied);
  image.fill(0);
  const float r = float(g.C) * 0.5f;
  const float rIn = r - float(g.R);
  // Hue is counted in sixths of a turn. The added 6 keeps s from going negative for angles up to
  // 360, so int() rounds down and k % 6 is a valid sector.
  const float shift = 6.0f - float(angle) / 60.0f;
  const float rIn2 = rIn * rIn, r2 = r * r;
  for (int i = 0; i < g.C; ++i) {
    uchar* line = image.scanLine(i);
    const float dy = float(i) - r;
    for (int j = 0; j < g.C; ++j) {
      const float dx = float(j) - r;
      const float l2 = dx * dx + dy * dy;
      // The squared test drops pixels without a root. The second test, on the rounded root, keeps
      // l - rIn and r - l from being negative, as the coverage below needs. The centre has no
      // direction and is skipped.
      if (l2 < rIn2 || l2 > r2 || (dx == 0 && dy == 0))
        continue;
      const float l = std::hypot(dx, dy);
      if (l < rIn || l > r)
        continue;
      // At the top atan2 gives pi, so s is 12 - angle / 60: angle 0 gives sector 0 with t 0, pure
      // red; angle 120 gives s 10, sector 4 with t 0, pure green. Going clockwise s falls, which
      // makes the hue rise, the same direction positionToHsv uses.
      const float s = (std::atan2(dx, dy) + kPi) * 3.0f / kPi + shift;
      const int k = int(s);
      const int t = roundHalfAway((s - float(k)) * 255.0f);
      int red = 0, green = 0, blue = 0;
      switch (k % 6) {
      case 0:
        red = 255, green = 0, blue = t;
        break;
      case 1:
        red = 255 - t, green = 0, blue = 255;
        break;
      case 2:
        red = 0, green = t, blue = 255;
        break;
      case 3:
        red = 0, green = 255, blue = 255 - t;
        break;
      case 4:
        red = t, green = 255, blue = 0;
        break;
      default:
        red = 255, green = 255 - t, blue = 0;
        break;
      }
      // Distance to the nearer edge serves as coverage, which smooths both rims over one pixel.
      // Half a pixel inside gives w 128, and the channels are scaled by it because the format is
      // premultiplied.
      const int w = roundHalfAway(std::min(l - rIn, r - l) * 255.0f);
      uchar* p = line + 4 * j;
      if (w < 255) {
        p[0] = uchar(red * w / 255);
        p[1] = uchar(green * w / 255);
        p[2] = uchar(blue * w / 255);
        p[3] = uchar(w);
      } else {
        p[0] = uchar(red);
        p[1] = uchar(green);
        p[2] = uchar(blue);
        p[3] = 255;
      }
    }
  }
  return image;
}

QImage EffectColorCircleControl::renderSquare(const Geometry& g, float hue)
{
  if (g.N < 2)
    return {};
  QImage image(g.N, g.N, QImage::Format_RGBA8888_Premultiplied);
  const Media::ColorF f = Media::hsvToRgb({hue, 1.0f, 1.0f});
  // Dividing by N - 1 lets the last column reach full saturation and the last row reach black; N
  // is at least 2 here, so it is not zero.
  const float span = float(g.N - 1);
  for (int j = 0; j < g.N; ++j) {
    uchar* p = image.scanLine(j);
    const float b = float(g.N - j - 1) / span * 255.0f;
    for (int i = 0; i < g.N; ++i, p += 4) {
      const float saturation = float(i) / span;
      // Each channel runs from white at the left to the pure hue at the right, scaled by the row's
      // brightness. With a channel of 0 in the pure hue, halfway along the top row gives 127.5,
      // stored as 128.
      p[0] = uchar(roundHalfAway(b * (1.0f + (f.r - 1.0f) * saturation)));
      p[1] = uchar(roundHalfAway(b * (1.0f + (f.g - 1.0f) * saturation)));
      p[2] = uchar(roundHalfAway(b * (1.0f + (f.b - 1.0f) * saturation)));
      p[3] = 255;
    }
  }
  return image;
}

EffectColorCircleControl::Part EffectColorCircleControl::hitPart(const Geometry& g, int x, int y)
{
  if (g.C <= 0)
    return None;
  const int px = x - g.x0, py = y - g.y0;
  // Both measures are pixel distances outside a part, zero or less within it. Up to 8 pixels
  // outside still hits, and the nearer part wins. With C 200, R 25 and N 102, a point 59 to the
  // right of the centre is 8 from the square and picks it, 60 is 9 from it and 15 from the ring
  // and picks nothing, and 70 is 5 from the ring and picks that.
  const int l = int(std::trunc(std::hypot(float(px - g.C / 2), float(py - g.C / 2))));
  const int ring = std::abs(l - (g.C - g.R) / 2) - g.R / 2;
  const int square = std::max({g.O - px, px - g.N - g.O, g.O - py, py - g.N - g.O});
  if (ring >= 9 && square >= 9)
    return None;
  return square <= ring ? Square : Ring;
}

bool EffectColorCircleControl::positionToHsv(const Geometry& g, Part part, int x, int y, int angle, Media::HSV& hsv)
{
  if (g.C <= 0 || g.N < 2)
    return false;
  if (part == Ring) {
    const float dx = float(x - g.x0) - float(g.C) * 0.5f;
    const float dy = float(y - g.y0) - float(g.C) * 0.5f;
    if (dx == 0 && dy == 0)
      return false;
    // Clockwise turns from the top plus the hue shown there, wrapped into one turn. Three o'clock
    // gives 0.25 at angle 0; at angle 300 the sum is 2.083, so the hue is 0.083. The distance from
    // the centre plays no part, so a ring drag may stray off the ring.
    const float h = std::atan2(dx, -dy) / (2.0f * kPi) + float(angle) / 360.0f + 1.0f;
    hsv.h = h - std::floor(h);
    return true;
  }
  if (part == Square) {
    const float span = float(g.N - 1);
    // Clamping lets a drag that leaves the square slide along its edge.
    hsv.s = std::clamp(float(x - g.x0 - g.O) / span, 0.0f, 1.0f);
    hsv.v = std::clamp(1.0f - float(y - g.y0 - g.O) / span, 0.0f, 1.0f);
    return true;
  }
  return false;
}

EffectColorCircleControl::EffectColorCircleControl(Window::ControlContainer* c, EffectColorSettingComponent* o)
    : PlacedControl(c, o)
{}

EffectColorCircleControl::~EffectColorCircleControl() = default;

void EffectColorCircleControl::procMove()
{
  g = geometry(full.width, full.height);
  updateImage();
}

void EffectColorCircleControl::updateImage()
{
  if (g.C <= 0)
    return;
  if (cachedAngle != owner->ColorCircleAngle || ring.width() != g.C) {
    // kept in the back buffer's format: drawn at every paint, converted once
    ring = renderRing(g, owner->ColorCircleAngle).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cachedAngle = owner->ColorCircleAngle;
    // A new size or angle also forces the square to be redrawn; -1 lies outside the 0 to 1 hues
    // picked here.
    cachedHue = -1;
  }
  if (cachedHue != owner->currentHsv.h || square.width() != g.N) {
    square = renderSquare(g, owner->currentHsv.h).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cachedHue = owner->currentHsv.h;
  }
}

void EffectColorCircleControl::procMouseMove(int x, int y)
{
  lastX = x;
  lastY = y;
  const int part = hitPart(g, x, y);
  if (part != hoverPart) {
    hoverPart = part;
    procPaint();
    trackMouseLeave();
  }
}

void EffectColorCircleControl::procMouseLeave()
{
  // The dragged part stays highlighted while the pointer is outside; endDrag tests the last
  // position again.
  if (dragPart)
    return;
  hoverPart = None;
  procPaint();
}

void EffectColorCircleControl::procLButtonDown(int x, int y)
{
  lastX = x;
  lastY = y;
  // Tested again here, since a press need not follow a move. During a drag the part is left alone
  // and the press is ignored, so a second gesture is not opened.
  if (!dragPart)
    hoverPart = hitPart(g, x, y);
  if (!hoverPart || dragPart)
    return;
  dragPart = hoverPart;
  pressX = x;
  pressY = y;
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  // The gesture opens before the first change, so the colour set by the press itself belongs to
  // the same step as the drag.
  owner->beginGesture();
  applyPosition(x, y);
}

void EffectColorCircleControl::procMouseDrag(int dx, int dy)
{
  if (!dragPart)
    return;
  // The offsets count from the press point, not from the previous drag event.
  lastX = pressX + dx;
  lastY = pressY + dy;
  applyPosition(lastX, lastY);
}

void EffectColorCircleControl::procMouseRelease() { endDrag(); }

void EffectColorCircleControl::procKeyRelease() { endDrag(); }

void EffectColorCircleControl::endDrag()
{
  // Mouse release and key release both end here; this test lets the first one close the gesture
  // and makes a later one do nothing.
  if (!dragPart)
    return;
  dragPart = None;
  owner->endGesture();
  hoverPart = hitPart(g, lastX, lastY);
  procPaint();
}

void EffectColorCircleControl::applyPosition(int x, int y)
{
  // Starting from the current HSV keeps the values the dragged part does not set. The HSV is
  // stored beside the RGB colour rather than derived from it, so a grey or black pick keeps its
  // hue, which RGB cannot hold.
  Media::HSV hsv = owner->currentHsv;
  if (!positionToHsv(g, Part(dragPart), x, y, owner->ColorCircleAngle, hsv))
    return;
  owner->currentHsv = hsv;
  Media::ColorF c = Media::hsvToRgb(hsv);
  c.a = 1.0f;
  owner->currentColor = c;
  owner->applyColor();
}

void EffectColorCircleControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f || !brushes)
    return;
  render.fillBackground(brushes->get(Window::StyleBrushList::Grouping));
  if (g.C <= 0)
    return;
  // The owner's hue or top angle may have changed since the last paint, so the images are checked
  // before they are drawn.
  updateImage();
  render.drawBitmap(ring, g.x0, g.y0, g.x0 + g.C, g.y0 + g.C, 1.0f, Media::RenderTarget::Interpolation::Nearest);
  render.drawBitmap(square, g.x0 + g.O, g.y0 + g.O, g.x0 + g.O + g.N, g.y0 + g.O + g.N, 1.0f,
                    Media::RenderTarget::Interpolation::Nearest);
  const float cx = float(g.x0) + float(g.C) * 0.5f, cy = float(g.y0) + float(g.C) * 0.5f;
  const Media::Brush& hover = brushes->get(Window::StyleBrushList::AnchorHover);
  if (hoverPart == Ring) {
    render.drawEllipse(cx, cy, float(g.C) * 0.5f, float(g.C) * 0.5f, hover, 1.5f);
    render.drawEllipse(cx, cy, float(g.C - 2 * g.R) * 0.5f, float(g.C - 2 * g.R) * 0.5f, hover, 1.5f);
  } else if (hoverPart == Square) {
    const float e = float(g.N) * 0.5f + 0.5f;
    render.drawPath(rectPath(cx - e, cy - e, cx + e, cy + e), hover, 1.2f);
  }
  const Media::HSV& hsv = owner->currentHsv;
  // The inverse of the ring pick: u points from the centre to the hue, v is 1.5 pixels across it,
  // and p is the middle of the ring's band. The four lines form a box 3 pixels wide and R - 2
  // long, 23 for an R of 25.
  const float theta = (hsv.h - float(owner->ColorCircleAngle) / 360.0f) * 2.0f * kPi;
  const QPointF u(std::sin(theta), -std::cos(theta));
  const QPointF v = 1.5 * QPointF(-std::cos(theta), -std::sin(theta));
  const QPointF p = QPointF(cx, cy) + float(g.C - g.R) * 0.5f * u;
  const QPointF a = float(g.R - 2) * 0.5f * u;
  const Media::Brush& anchor = brushes->get(Window::StyleBrushList::Anchor);
  auto line = [&](QPointF s, QPointF e) {
    render.drawLine(float(s.x()), float(s.y()), float(e.x()), float(e.y()), anchor, 2);
  };
  line(p + a + v, p - a + v);
  line(p + a - v, p - a - v);
  line(p + a + v, p + a - v);
  line(p - a + v, p - a - v);
  // Saturation grows to the right and value upwards, so 1 and 1 lands on the top right corner. The
  // wider edge stroke goes first and shows as a rim around the second.
  const float mx = cx + (hsv.s - 0.5f) * float(g.N), my = cy + (0.5f - hsv.v) * float(g.N);
  render.drawEllipse(mx, my, 3.5f, 3.5f, brushes->get(Window::StyleBrushList::AnchorEdge), 4);
  render.drawEllipse(mx, my, 3.5f, 3.5f, anchor, 2);
}

} // namespace Component
