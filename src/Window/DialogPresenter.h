#pragma once
// The window layer's part of the message boxes and tool tips, installed into Dialog when the
// window service is made: every box runs inside a ModalScope and is owned by the main window (both
// consult the window service at each box, so they do nothing once it is gone), and the tips of
// the lower layers are the window layer's tool tip.
namespace Window {

void installDialogPresenter();

} // namespace Window
