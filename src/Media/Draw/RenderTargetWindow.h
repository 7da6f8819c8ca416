#pragma once
// The render target of one program window: a back buffer the window's parts draw into whenever
// they draw (not only while painting), its shared nesting count, and the style resources that all
// panels and controls shown in that window share. The window's paint event only blits the buffer.
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

#include "Media/Draw/RenderTarget.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"

namespace Media {

class RenderTargetWindow {
public:
  RenderTargetWindow();
  virtual ~RenderTargetWindow();
  RenderTargetWindow(const RenderTargetWindow&) = delete;
  RenderTargetWindow& operator=(const RenderTargetWindow&) = delete;

  // Makes the back buffer for a window of that size; present is called when drawing ends.
  void createRenderTarget(int width, int height, std::function<void()> present);
  void resizeRenderTarget(int width, int height);
  bool hasRenderTarget() const { return !image_.isNull(); }

  QImage& backBuffer() { return image_; }
  const QImage& backBuffer() const { return image_; }

  // Shared draw state.
  int nesting = 0;
  int beginCount = 0; // how many times the device was opened (for diagnostics and tests)
  void beginDraw();
  void endDevice();
  QPainter& painter() { return painter_; }

  RenderTarget render;
  Window::StyleBrushList brushes;
  Window::StyleBitmapList bitmaps;

private:
  QImage image_;
  QPainter painter_;
  std::function<void()> present_;
};

} // namespace Media
