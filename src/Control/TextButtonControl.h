#pragma once
// Buttons showing a text: centred, left with a drop-down arrow, or centred and cut with an ellipsis;
// the wheel kind also turns the mouse wheel over it into a callback.
#include "Control/ButtonControl.h"
#include "Resource/TextFormat.h"

namespace Control {

class TextButtonControl : public ButtonControl, public Resource::FontResource {
public:
  // align: 0 centred, 1 left with a drop-down arrow at the right, 2 centred and cut to the width.
  TextButtonControl(Window::WindowControl* parent, int x, int y, int w, int h, int align);
  TextButtonControl(Window::ControlContainer* container, int x, int y, int w, int h, int align);
  void procPaint() override;

  Resource::TextFormat* format;
  std::wstring text;
  int align;
};

class TextButtonWheelControl : public TextButtonControl {
public:
  using TextButtonControl::TextButtonControl;
  void procMouseEnter() override;
  void procMouseLeave() override;
  bool procWheelQuery() override;
  void procMouseWheel(int x, int y, int delta) override;

  std::function<void(TextButtonWheelControl*, int delta)> onWheel;
  std::function<bool(TextButtonWheelControl*)> wheelPredicate;
};

} // namespace Control
