#include "Component/Preview/PreviewVideoControl.h"

#include <cmath>

#include "Component/Preview/PreviewControl.h"
#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

namespace Component {

namespace {

// Half the size, each pixel the mean of four (an odd last row or column is dropped).
QImage halve(const QImage& source)
{
  const int w = source.width() / 2, h = source.height() / 2;
  QImage out(std::max(w, 1), std::max(h, 1), source.format());
  for (int y = 0; y < h; ++y) {
    const uchar* a = source.constScanLine(2 * y);
    const uchar* b = source.constScanLine(2 * y + 1);
    uchar* o = out.scanLine(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        o[4 * x + c] = uchar((a[8 * x + c] + a[8 * x + 4 + c] + b[8 * x + c] + b[8 * x + 4 + c] + 2) / 4);
  }
  return out;
}

} // namespace

PreviewVideoControl::PreviewVideoControl(PreviewControl* area, int x, int y, int w, int h)
    : AnchorControl(static_cast<Window::WindowControl*>(area), x, y, w, h), area_(area)
{}

const QImage& PreviewVideoControl::scaledFrame(const QImage& frame, int width, int height, bool nearest)
{
  if (nearest || width <= 0 || height <= 0 || (width * 2 > frame.width() && height * 2 > frame.height()))
    return frame;
  if (frame.cacheKey() == cachedSource_.cacheKey() && width == cachedW_ && height == cachedH_)
    return cached_;
  // The halving works on any four bytes a pixel: the screen's 32-bit RGB capture stays as it is.
  QImage image = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGBX8888);
  while (image.width() >= 2 * width && image.height() >= 2 * height && image.width() > 1 && image.height() > 1)
    image = halve(image);
  cachedSource_ = frame;
  cached_ = std::move(image);
  cachedW_ = width;
  cachedH_ = height;
  return cached_;
}

void PreviewVideoControl::procPaint()
{
  if (!Control::canPaint(*area_))
    return;
  // Placing the image may switch the bars and so resize this view: done before the frame is
  // taken, so that the frame covers the view as it now is.
  const PreviewControl::ImageRect r = area_->getImageRect();
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  // The margin colour may be translucent: laid over the background, never over what was here.
  render.fillRect(0, 0, float(frame.w), float(frame.h), brushes->get(Window::StyleBrushList::Background));
  render.fillRect(0, 0, float(frame.w), float(frame.h), brushes->get(Window::StyleBrushList::OutsideDisplay));
  const QImage& bitmap = area_->bitmap();
  if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0)
    return;
  const bool nearest = area_->zoom() >= 100;
  const int l = int(std::lround(r.left)), t = int(std::lround(r.top)), rr = int(std::lround(r.right)),
            b = int(std::lround(r.bottom));
  render.drawBitmap(scaledFrame(bitmap, rr - l, b - t, nearest), l, t, rr, b, 1.0f,
                    nearest ? Media::RenderTarget::Interpolation::Nearest : Media::RenderTarget::Interpolation::Linear);
  const ViewRect v{r.left, r.top, r.right, r.bottom};
  controlWidth = float(frame.w);
  if (!(v == view)) {
    view = v;
    updateAnchors();
  }
  drawAnchors();
}

} // namespace Component
