#pragma once
// The window layer's part of the message boxes, installed into Dialog when the window service is
// made: every box runs inside a ModalScope and is owned by the main window. Both consult the
// window service at each box, so they do nothing once it is gone.
namespace Window {

void installDialogPresenter();

} // namespace Window
