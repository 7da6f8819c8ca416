/*
 * Owns a window's back buffer and the painter opened on it. createRenderTarget() prepares the
 * buffer, beginDraw() opens the painter for the outermost DrawScope, and endDevice() closes it and
 * calls the present callback. The painter is closed before the image is replaced, because QPainter
 * keeps using the device it was begun on.
 */
#include "Media/Draw/RenderTargetWindow.h"

namespace Media {

RenderTargetWindow::RenderTargetWindow() : render(this) {}

RenderTargetWindow::~RenderTargetWindow()
{
  if (painter_.isActive())
    painter_.end();
}

void RenderTargetWindow::createRenderTarget(int width, int height, std::function<void()> present)
{
  if (painter_.isActive())
    painter_.end();
  nesting = 0;
  present_ = std::move(present);
  image_ = QImage(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::black);
  render.x = render.y = 0;
  render.width = width;
  render.height = height;
  render.originX = render.originY = 0;
}

void RenderTargetWindow::resizeRenderTarget(int width, int height)
{
  if (image_.isNull() || (image_.width() == width && image_.height() == height))
    return;
  const bool open = painter_.isActive();
  if (open)
    painter_.end();
  QImage next(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  next.fill(Qt::black);
  {
    QPainter copy(&next);
    copy.drawImage(0, 0, image_);
  }
  image_ = std::move(next);
  render.width = width;
  render.height = height;
  if (open)
    painter_.begin(&image_);
}

void RenderTargetWindow::beginDraw()
{
  // QPainter cannot begin on a null image, so drawing before createRenderTarget() gets a 1 x 1
  // buffer.
  if (image_.isNull())
    image_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
  if (!painter_.isActive())
    painter_.begin(&image_);
  ++beginCount;
}

void RenderTargetWindow::endDevice()
{
  // Closed first, so that the callback finds the image finished.
  if (painter_.isActive())
    painter_.end();
  if (present_)
    present_();
}

} // namespace Media
