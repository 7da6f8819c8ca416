#pragma once
// The preview area: the image view with the handles, two scroll bars shown only while the zoomed
// frame does not fit, and the frame on screen. It decides where the frame goes for the zoom of
// the preview window ("DisplayZoom", percent, 0 = fit).
#include <QImage>
#include <memory>

#include "Window/WindowControl.h"

class QMenu;

namespace Control {
class ScrollBarControl;
}
namespace Window {
class BaseMenu;
}

namespace Component {

class PreviewVideoControl;

class PreviewControl : public Window::WindowControlRenderTarget {
public:
  struct ImageRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ImageRect&) const = default;
  };
  // Where a w x h frame goes in a W x H view at a zoom, with the scroll positions used where the
  // zoomed frame is larger than the view; scroll tells whether the bars are needed, content the
  // zoomed size they scroll over.
  struct Placement {
    ImageRect rect;
    bool scroll = false;
    int contentWidth = 0, contentHeight = 0;
  };
  static Placement placeImage(int viewWidth, int viewHeight, int width, int height, int zoom, int scrollX, int scrollY);
  // The zoom a drag of the zoom button reaches from a start zoom (fit already replaced by the fit
  // zoom) with a vertical mouse offset: 1 % per 2 pixels compounded, at least one step, 10..4000.
  static int dragZoom(int startZoom, int dy);
  // The "PreviewZoom" entries offered in the zoom list (negative and empty entries left out);
  // a malformed entry throws the settings error.
  static std::vector<int> zoomList();
  // A zoom times a factor (single precision), rounded half away from zero, 10..4000.
  static int scaleZoom(int zoom, float factor);

  PreviewControl(int* displayZoom, Window::ControlContainer* container, int x, int y, int w, int h);
  ~PreviewControl() override;

  // The frame on screen (8-bit, shown opaque); a null image shows none.
  void setBitmap(QImage bitmap);
  const QImage& bitmap() const { return bitmap_; }

  ImageRect getImageRect();
  void setScrollMode(bool on, int contentWidth, int contentHeight);
  void scrollTo(int x, int y);
  int getFitZoom() const;
  void insertZoomMenu(Window::BaseMenu& menu);
  void setZoom(int zoom);
  // The zoom (the fitted one while it fits the window) times the factor.
  void stepZoom(float factor);
  int zoom() const { return *displayZoom_; }
  bool scrolling() const { return scrolling_; }
  int scrollX() const { return scrollX_; }
  int scrollY() const { return scrollY_; }

  void procPaint() override;
  void procMove() override;

  PreviewVideoControl* video() const { return video_.get(); }
  Control::ScrollBarControl& horizontalBar() const { return *hbar_; }
  Control::ScrollBarControl& verticalBar() const { return *vbar_; }

private:
  void placeChildren();
  void updateBars();

  int* displayZoom_;
  QImage bitmap_;
  bool scrolling_ = true;
  int contentW_ = 0, contentH_ = 0;
  int scrollX_ = 0, scrollY_ = 0;
  double centerX_ = 0.5, centerY_ = 0.5;
  std::unique_ptr<PreviewVideoControl> video_;
  std::unique_ptr<Control::ScrollBarControl> hbar_, vbar_;
};

} // namespace Component
