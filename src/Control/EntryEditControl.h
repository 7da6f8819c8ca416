#pragma once
// The text entry of a control that shows its value on a body and switches to typing on a click
// (the slider input, the validated input): Return and Escape leave it, losing the focus ends
// the typing, and in a Tab group it enters and leaves with the focus.
#include "Control/EditControl.h"

namespace Control {

class EntryEditControl : public EditControl {
public:
  explicit EntryEditControl(Window::ControlContainer* container);

  // Shows the entry with the text, all of it selected and the caret at its end, and takes the
  // keyboard focus.
  void open(const QString& text, bool wantsIme);
  // Hides the entry and gives the focus up.
  void close();

  bool procKeyDown(int key) override;
  void procKillFocus(Window::WindowMouse* next) override;
  void setGroupFocus(bool on) override;

protected:
  // The owner's switch into typing and back.
  virtual void enterMode() = 0;
  virtual void leaveMode() = 0;
};

} // namespace Control
