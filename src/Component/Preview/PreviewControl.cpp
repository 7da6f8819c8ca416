/*
 * Places an image in a view, fitted or at a zoom percentage, with two scroll bars when it is too
 * large. getImageRect ties this together: it decides from the whole area whether bars are needed,
 * has setScrollMode switch them, and returns the image's place in the view that is left. The
 * scroll position is kept in pixels and also as the content point at the middle of the view;
 * scrollTo updates both, and updateBars derives the pixels from that point after a change of size.
 */
#include "Component/Preview/PreviewControl.h"

#include <algorithm>
#include <cmath>

#include "Component/Preview/PreviewVideoControl.h"
#include "Control/PaintFrame.h"
#include "Control/ScrollBarControl.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "Window/BaseMenu.h"
#include "Window/Style.h"

namespace Component {

namespace {

int barSize() { return std::max(Window::Style::scrollBarSize, 1); }

} // namespace

// A zoom below 1 fits the image: 1920 x 1080 in 800 x 600 becomes 800 x 450 with top 75. At zoom
// 100 it overflows, so scroll is set and the rectangle starts at -scrollX, -scrollY. An axis that
// fits stays centred and ignores its offset. The integer division drops one pixel of overflow, so
// a width of 801 still counts as fitting 800.
PreviewControl::Placement PreviewControl::placeImage(int W, int H, int w, int h, int zoom, int scrollX, int scrollY)
{
  Placement out;
  if (w <= 0 || h <= 0)
    return out;
  if (zoom < 1) {
    if (double(W) * h < double(H) * w) {
      const float hh = float(W) * float(h) / float(w);
      const float top = (float(H) - hh) / 2;
      out.rect = {0, top, float(W), top + hh};
    } else {
      const float ww = float(H) * float(w) / float(h);
      const float left = (float(W) - ww) / 2;
      out.rect = {left, 0, left + ww, float(H)};
    }
    return out;
  }
  const double zw = zoom * double(w) * 0.01, zh = zoom * double(h) * 0.01;
  int left = (W - int(zw)) / 2, top = (H - int(zh)) / 2;
  if (left < 0 || top < 0) {
    out.scroll = true;
    out.contentWidth = int(std::lround(zw));
    out.contentHeight = int(std::lround(zh));
    if (left < 0)
      left = -scrollX;
    if (top < 0)
      top = -scrollY;
  }
  out.rect = {float(left), float(top), float(left + zw), float(top + zh)};
  return out;
}

// Dragging up zooms in by 1 percent for every 2 pixels: from 100, dy = -20 gives a factor of
// 1.01^10 and so 110. At small zooms rounding can swallow the change, as 20 * 1.01 rounds to 20,
// so a drag of 2 pixels then moves the zoom by 1.
int PreviewControl::dragZoom(int start, int dy)
{
  const double factor = std::pow(1.01, std::trunc(dy / -2.0));
  const double scaled = factor * start;
  // A factor that overflows leaves the zoom as it was.
  if (!std::isfinite(scaled))
    return start;
  int z = scaled >= 4000 ? 4000 : int(std::lround(scaled));
  if (z == start && std::trunc(dy / 2.0) != 0)
    z = dy < 0 ? start + 1 : start - 1;
  return std::clamp(z, 10, 4000);
}

std::vector<int> PreviewControl::zoomList()
{
  std::vector<int> zooms;
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return zooms;
  const auto& handle = settings->system.config;
  if (!handle.model || handle.model->findSection(handle.name).findValue("PreviewZoom").toString(L"").empty())
    return zooms;
  for (const auto& piece : handle.getValue("PreviewZoom").split(",")) {
    // Negative numbers, the default -1 among them, are dropped; 0 is kept, as it means fitting to
    // the window.
    const int v = piece.toInt(-1);
    if (v >= 0)
      zooms.push_back(v);
  }
  return zooms;
}

// The clamp comes before the rounding, so an infinite product ends at a limit and not in an
// undefined conversion; NaN needs its own case.
int PreviewControl::scaleZoom(int zoom, float factor)
{
  const float scaled = float(zoom) * factor;
  if (std::isnan(scaled))
    return std::clamp(zoom, 10, 4000);
  return int(std::lround(std::clamp(scaled, 10.0f, 4000.0f)));
}

// The zoom lives in the caller's variable, read and written through the pointer, so that variable
// has to outlive this control.
PreviewControl::PreviewControl(int* displayZoom, Window::ControlContainer* container, int x, int y, int w, int h)
    : WindowControlRenderTarget(container, x, y, w, h), displayZoom_(displayZoom)
{
  const int s = barSize();
  // Made in scrolling mode: the image view s pixels smaller, both bars placed; the vertical bar
  // runs down the whole right edge, so that the corner beside the horizontal one is painted.
  video_ = std::make_unique<PreviewVideoControl>(this, 0, 0, -s, -s);
  hbar_ = std::make_unique<Control::ScrollBarControl>(this, 0, -s, -s, s);
  vbar_ = std::make_unique<Control::ScrollBarControl>(this, -s, 0, s, 0);
  hbar_->onChange = [this](Control::ScrollBarControl*, int start) { scrollTo(start, scrollY_); };
  vbar_->onChange = [this](Control::ScrollBarControl*, int start) { scrollTo(scrollX_, start); };
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::setBitmap(QImage bitmap) { bitmap_ = std::move(bitmap); }

void PreviewControl::setZoom(int zoom)
{
  *displayZoom_ = zoom;
  // The bars may come or go: the whole area is laid out for the new zoom and repainted.
  procPaint();
}

void PreviewControl::stepZoom(float factor)
{
  // Zoom 0 cannot be multiplied, so the step starts from the percentage that the fit amounts to.
  setZoom(scaleZoom(*displayZoom_ == 0 ? getFitZoom() : *displayZoom_, factor));
}

PreviewControl::ImageRect PreviewControl::getImageRect()
{
  const int w = bitmap_.width(), h = bitmap_.height();
  // Whether the bars are needed is asked of the whole area, so that it does not depend on the
  // bars shown before; the image is then placed in the view as the bars leave it.
  const Placement need = placeImage(full.width, full.height, w, h, *displayZoom_, scrollX_, scrollY_);
  // This can resize video_ and move scrollX_ and scrollY_, so the final placement has to come
  // after it.
  setScrollMode(need.scroll, need.contentWidth, need.contentHeight);
  return placeImage(video_->full.width, video_->full.height, w, h, *displayZoom_, scrollX_, scrollY_).rect;
}

void PreviewControl::placeChildren()
{
  const int s = barSize();
  // The anchors are set before procPlace, which applies them. The bars are placed even without
  // scrolling, but are then left out of hit testing.
  video_->anchorW = scrolling_ ? -s : 0;
  video_->anchorH = scrolling_ ? -s : 0;
  hbar_->hitTestable = scrolling_;
  vbar_->hitTestable = scrolling_;
  for (Window::WindowControl* c :
       {static_cast<Window::WindowControl*>(video_.get()), static_cast<Window::WindowControl*>(hbar_.get()),
        static_cast<Window::WindowControl*>(vbar_.get())}) {
    c->procPlace();
    c->procMove();
  }
}

// With content 2000 wide, a view of 800 and the centre at 0.5, the scroll is 1000 - 400 = 600, and
// the bar shows 600 to 1399 of 0 to 1999, both ends included.
void PreviewControl::updateBars()
{
  const int vw = std::max(video_->full.width, 1), vh = std::max(video_->full.height, 1);
  const int maxX = std::max(contentW_ - vw, 0), maxY = std::max(contentH_ - vh, 0);
  // The content point at the middle of the view stays there.
  scrollX_ = std::clamp(int(std::lround(centerX_ * contentW_ - vw / 2.0)), 0, maxX);
  scrollY_ = std::clamp(int(std::lround(centerY_ * contentH_ - vh / 2.0)), 0, maxY);
  hbar_->minimum = vbar_->minimum = 0;
  hbar_->maximum = std::max(contentW_ - 1, 0);
  vbar_->maximum = std::max(contentH_ - 1, 0);
  hbar_->setView(scrollX_, scrollX_ + vw - 1);
  vbar_->setView(scrollY_, scrollY_ + vh - 1);
}

void PreviewControl::setScrollMode(bool on, int contentWidth, int contentHeight)
{
  if (!on) {
    if (scrolling_) {
      scrolling_ = false;
      placeChildren();
    }
    return;
  }
  if (!scrolling_) {
    scrolling_ = true;
    centerX_ = centerY_ = 0.5;
    placeChildren();
  } else if (contentWidth == contentW_ && contentHeight == contentH_) {
    return;
  } else if (contentW_ > 0 && contentH_ > 0) {
    // The centre is taken with the old content size, before that is overwritten below: scroll 1000
    // in a view of 800 and content of 2000 gives 0.7, which at content 4000 becomes scroll 2800 -
    // 400 = 2400.
    const int vw = video_->full.width, vh = video_->full.height;
    centerX_ = (scrollX_ + vw / 2.0) / contentW_;
    centerY_ = (scrollY_ + vh / 2.0) / contentH_;
  }
  contentW_ = contentWidth;
  contentH_ = contentHeight;
  updateBars();
  hbar_->procPaint();
  vbar_->procPaint();
}

void PreviewControl::scrollTo(int x, int y)
{
  const int vw = video_->full.width, vh = video_->full.height;
  // The limit of 0 is applied last, so content smaller than the view stays at 0.
  x = std::max(std::min(x, contentW_ - vw), 0);
  y = std::max(std::min(y, contentH_ - vh), 0);
  const bool changedX = x != scrollX_, changedY = y != scrollY_;
  scrollX_ = x;
  scrollY_ = y;
  if (contentW_ > 0)
    centerX_ = (x + vw / 2.0) / contentW_;
  if (contentH_ > 0)
    centerY_ = (y + vh / 2.0) / contentH_;
  if (changedX) {
    hbar_->setView(x, x + vw - 1);
    hbar_->procPaint();
  }
  if (changedY) {
    vbar_->setView(y, y + vh - 1);
    vbar_->procPaint();
  }
  video_->procPaint();
}

int PreviewControl::getFitZoom() const
{
  const int w = bitmap_.width(), h = bitmap_.height();
  if (w <= 0 || h <= 0)
    return 100;
  // The tighter axis decides and the division rounds down: 1920 x 1080 in 800 x 600 gives min(41,
  // 55) = 41.
  return std::min(video_->full.width * 100 / w, video_->full.height * 100 / h);
}

void PreviewControl::insertZoomMenu(Window::BaseMenu& menu)
{
  for (int zoom : zoomList()) {
    const std::wstring text = zoom == 0 ? std::wstring(L"WindowSize") : System::formatText(L"%d%%", zoom);
    menu.insertItem(text, [this, zoom] { setZoom(zoom); }).setRadioType().setChecked(zoom == *displayZoom_);
  }
}

void PreviewControl::procPaint()
{
  video_->procPaint();
  // Read after the image is painted, so that a switch of the mode during that paint counts.
  if (scrolling_) {
    hbar_->procPaint();
    vbar_->procPaint();
  }
}

void PreviewControl::procMove()
{
  // The view needs its new size before updateBars turns the kept centre into scroll offsets.
  placeChildren();
  if (scrolling_ && contentW_ > 0)
    updateBars();
}

} // namespace Component
