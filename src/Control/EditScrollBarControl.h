#pragma once
// The vertical scroll bar of an editor: it follows the editor's scrolling and scrolls it.
#include "Control/ScrollBarControl.h"

namespace Control {

class EditControl;

class EditScrollBarControl : public ScrollBarControl {
public:
  // y 0, the parent's full height; ties itself to the editor.
  EditScrollBarControl(Window::WindowControl* parent, EditControl* edit, int x, int w);
  ~EditScrollBarControl() override;
  void syncFromEdit();

  EditControl* edit;
};

} // namespace Control
