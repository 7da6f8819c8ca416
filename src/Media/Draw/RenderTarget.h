#pragma once
// The drawing facade of every self-drawn window and control: a drawing area and origin inside a
// window's back buffer, with a nesting count shared by everything drawn into that window, so
// nested painting opens and closes the device exactly once.
#include <QFont>
#include <QImage>
#include <string>
#include <vector>

#include "Media/Draw/Brush.h"
#include "Media/Draw/IconGlyph.h"
#include "Media/Draw/StrokeStyle.h"

class QPainter;
class QTextLayout;

namespace Media {

class RenderTargetWindow;

class RenderTarget {
public:
  // Drawing area (absolute window pixels) and origin added to every coordinate.
  int x = 0, y = 0, width = 0, height = 0;
  int originX = 0, originY = 0;
  RenderTargetWindow* window = nullptr; // shared draw state of the owning window

  RenderTarget() = default;
  explicit RenderTarget(RenderTargetWindow* w) : window(w) {}

  class DrawScope {
  public:
    // absolute: area (left, top, right - left, bottom - top) in window pixels; otherwise
    // relative to the current area. A clip is pushed unless an absolute area equals the current one.
    DrawScope(RenderTarget& target, int left, int top, int right, int bottom, bool absolute = false);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    bool clipped() const { return clip_; }

  private:
    RenderTarget& target_;
    int x_, y_, width_, height_, originX_, originY_;
    bool clip_ = false;
  };

  // Ends one nesting level; the device is closed (and the window presented) at zero.
  void endDraw();

  enum class Interpolation { Nearest, Linear };

  // Text laid out from (x, y) to (x + w, y + h) and clipped there; a width or height of 0 reaches
  // the right or bottom edge of the drawing area.
  void drawText(const std::wstring& text, const QFont& font, const Brush& brush, int x, int y, int w, int h);
  // A laid-out text with its top-left corner at (x, y), clipped to the current clip.
  void drawTextLayout(const QTextLayout& layout, float x, float y, const Brush& brush);
  // The outline lies on pixel centres inside the rectangle.
  void drawRect(int left, int top, int right, int bottom, const Brush& brush, float strokeWidth = 1,
                const StrokeStyle* style = nullptr);
  void drawPixelLine(int x0, int y0, int x1, int y1, const Brush& brush, float strokeWidth = 1,
                     const StrokeStyle* style = nullptr);
  void drawLine(float x0, float y0, float x1, float y1, const Brush& brush, float strokeWidth = 1,
                const StrokeStyle* style = nullptr);
  // Open line through the points.
  void drawPolyline(const std::vector<QPointF>& points, const Brush& brush, float strokeWidth,
                    const StrokeStyle* style = nullptr);
  void drawEllipse(float cx, float cy, float rx, float ry, const Brush& brush, float strokeWidth = 1,
                   const StrokeStyle* style = nullptr);
  void fillEllipse(float cx, float cy, float rx, float ry, const Brush& brush);
  // The whole bitmap stretched into the rectangle.
  void drawBitmap(const QImage& bitmap, int left, int top, int right, int bottom, float opacity = 1.0f,
                  Interpolation mode = Interpolation::Linear);
  void fillRect(float left, float top, float right, float bottom, const Brush& brush);
  void fillBackground(const Brush& brush);
  void fillGradientRect(int left, int top, int right, int bottom, Brush brush);
  // Closed polygon through the points, stroked.
  void drawPath(const std::vector<QPointF>& points, const Brush& brush, float strokeWidth,
                const StrokeStyle* style = nullptr);
  void fillPolygon(const std::vector<QPointF>& points, const Brush& brush);
  void fillPath(const QPointF points[3], const Brush& brush);
  void drawIcon(const IconGlyph& icon, float x, float y, float scaleX, float scaleY, const Brush& brush);

  // The painter of the open device; only valid inside a draw scope.
  QPainter& painter();
};

} // namespace Media
