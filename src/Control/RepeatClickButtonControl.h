#pragma once
// An icon button that clicks on the press, again after the key-repeat delay and then at the
// key-repeat rate while it is held.
#include "Control/ButtonControl.h"
#include "System/Timer.h"

namespace Control {

class RepeatClickButtonControl : public IconButtonControl {
public:
  // Full parent height, boxed.
  RepeatClickButtonControl(Window::WindowControl* parent, int x, int w, const Media::IconGlyph* icon);
  // Placed by its owner (scroll bar arrows), not boxed.
  RepeatClickButtonControl(Window::ControlContainer* container, const Media::IconGlyph* icon);
  ~RepeatClickButtonControl() override;

  void procLButtonDown(int x, int y) override;
  void procMouseRelease() override;

  std::function<void(RepeatClickButtonControl*)> onPress;
  std::function<void(RepeatClickButtonControl*)> onRelease;

  bool repeating() const { return timer_.isSet(); }

private:
  void tick(bool first);
  // Whether the press that started the repeat still holds this button.
  bool stillHeld() const;
  // Ends a press whose release will never come, as a lost capture does.
  void endPress();
  System::Timer timer_;
  bool open_ = false; // between the press and its release callback
};

} // namespace Control
