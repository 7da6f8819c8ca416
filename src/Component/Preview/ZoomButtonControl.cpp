/*
 * Drives the preview's zoom and scrolling from one button. A press records the mode and the
 * starting zoom or scroll position, and procMouseDrag, shared by both mouse buttons, works from
 * that start according to the mode. The release clears the mode, so later drag calls do nothing
 * until the next press.
 */
#include "Component/Preview/ZoomButtonControl.h"

#include "Component/Preview/PreviewControl.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {

std::wstring ZoomButtonControl::zoomText(int zoom)
{
  return zoom == 0 ? std::wstring(L"WindowSize") : System::formatText(L"%d%%", zoom);
}

ZoomButtonControl::ZoomButtonControl(PreviewControl* preview, Window::WindowControl* parent, int x, int y, int w, int h)
    : BitmapButtonControl(parent, x, y, w, h), preview_(preview)
{
  if (bitmaps)
    bitmap = &bitmaps->get(Window::StyleBitmapList::ZoomIn);
  takesRightButton = true;
  takesContextMenu = true;
}

void ZoomButtonControl::procLButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Cursor143);
  mode_ = Mode::Zoom;
  startZoom_ = preview_->zoom();
  // The fit zoom is looked up only once a drag begins, so a plain click leaves the window-size
  // zoom in force.
  fitResolved_ = false;
  procPaint();
  Window::ToolTips::showBesideControl(*this, zoomText(startZoom_));
}

void ZoomButtonControl::procRButtonDown(int x, int y)
{
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::SizeAll);
  mode_ = Mode::Pan;
  startScrollX_ = preview_->scrollX();
  startScrollY_ = preview_->scrollY();
}

void ZoomButtonControl::procMouseDrag(int dx, int dy)
{
  if (mode_ == Mode::Pan) {
    // Subtracting makes the picture follow the pointer: from scroll position 200, a drag of 30 to
    // the right scrolls to 170.
    preview_->scrollTo(startScrollX_ - dx, startScrollY_ - dy);
    return;
  }
  if (mode_ != Mode::Zoom)
    return;
  // Zoom 0 means fit to window and is no base for a relative change, so the actual percentage
  // replaces it. The flag limits the lookup to once a press.
  if (startZoom_ == 0 && !fitResolved_) {
    startZoom_ = preview_->getFitZoom();
    fitResolved_ = true;
  }
  const int zoom = PreviewControl::dragZoom(startZoom_, dy);
  preview_->setZoom(zoom);
  Window::ToolTips::showBesideControl(*this, zoomText(zoom));
}

void ZoomButtonControl::procMouseRelease()
{
  mode_ = Mode::None;
  procPaint();
  Window::ToolTips::hide();
}

void ZoomButtonControl::procContextMenu(int, int)
{
  Window::PopupMenu menu;
  preview_->insertZoomMenu(menu);
  menu.show();
}

} // namespace Component
