#pragma once
// The window control of the on-preview handles: draws the handles of the frame on screen over
// the image, highlights the hovered one with its tooltip and feeds presses, drags, arrow keys
// and releases to the handle logic of Anchor::AnchorView.
#include <functional>
#include <memory>

#include "Anchor/AnchorView.h"
#include "Resource/StrokeStyleList.h"
#include "Window/WindowControl.h"

namespace Anchor {

class AnchorControl : public Window::WindowControlRenderTarget,
                      public AnchorView,
                      public Resource::StrokeStyleResource {
public:
  AnchorControl(Window::ControlContainer* container, int x, int y, int w, int h);
  AnchorControl(Window::WindowControl* parent, int x, int y, int w, int h);

  // What the object setting window shows: its current section and "SectionViewMode"; installed
  // by the setting window (none: no section is current).
  struct SettingSection {
    int section = -1;
    int viewMode = 0;
  };
  static std::function<SettingSection()>& settingSection();

  // Draws every displayed handle, then the hovered one highlighted (inside an open draw scope).
  void drawAnchors();
  void drawAnchor(const AnchorItem& item, const Media::Brush& brush, float width, const Media::StrokeStyle* style,
                  bool highlighted);
  const Media::Brush& getAnchorBrush(const AnchorItem& item);
  // The tooltip text of the hovered handle, empty when it shows none.
  std::wstring hoverText() const;

  void procPaint() override;
  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseCancel() override;
  bool procDragKey(int key) override;
  void procKeyRelease() override;
  void procLButtonDown(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procMouseRelease() override;
  void procMouseHover() override;
  // The wheel with Ctrl over a frame with a camera handle dollies that camera; else the wheel
  // goes to the preview.
  bool procWheelQuery() override;
  void procMouseWheel(int x, int y, int delta) override;

protected:
  void startMouseDrag(int x, int y, bool moveCursor) override;
  void scheduleDragRetry() override;
  Keys keys() const;
  // Repaints the control (the preview's image view repaints its image too).
  virtual void repaint() { procPaint(); }

private:
  void init();
  // Outlives the control in the retry timer, so a timer that fires after it went does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool retryScheduled_ = false;
};

} // namespace Anchor
