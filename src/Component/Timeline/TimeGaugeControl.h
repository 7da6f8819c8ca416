#pragma once
// The time ruler above the object area: time labels and ticks of the visible frames, the selected
// frame range and the cursor. Presses and the wheel go to the object area; its context menu
// clears the frame range.
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Component {

class EditComponent;
class EditLayerObjectControl;

class TimeGaugeControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  TimeGaugeControl(EditComponent* owner, Window::WindowControl* parent, int x);

  void procLButtonDown(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  void procPaint() override;

  // Frames between two ticks: ten pixels at the display scale, at least one frame.
  int minorStep() const;
  void clearFrameRange();

  EditComponent* owner;
  EditLayerObjectControl* objectArea = nullptr;

private:
  void handOver(bool left, int x, int y);
};

} // namespace Component
