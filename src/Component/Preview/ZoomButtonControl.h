#pragma once
// The zoom button of the player bar: a drag up or down changes the preview's zoom, a drag with
// the right button scrolls the zoomed frame, its menu is the zoom list.
#include "Control/ButtonControl.h"

namespace Component {

class PreviewControl;

class ZoomButtonControl : public Control::BitmapButtonControl {
public:
  ZoomButtonControl(PreviewControl* preview, Window::WindowControl* parent, int x, int y, int w, int h);

  void procLButtonDown(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseRelease() override;
  void procContextMenu(int x, int y) override;

  // The tooltip text of a zoom: the number and "%", or "WindowSize" for fit.
  static std::wstring zoomText(int zoom);

private:
  enum class Mode { None, Zoom, Pan };
  PreviewControl* preview_;
  Mode mode_ = Mode::None;
  int startZoom_ = 0;
  bool fitResolved_ = false;
  int startScrollX_ = 0, startScrollY_ = 0;
};

} // namespace Component
