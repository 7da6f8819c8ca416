#include "Window/PopupMenu.h"

#include <QCursor>

#include "Window/WindowMouseService.h"

namespace Window {

PopupMenu::PopupMenu() : BaseMenu(this, nullptr) { menu = &own_; }

PopupMenu::~PopupMenu() = default;

void PopupMenu::show(const std::function<void()>& onClose)
{
  popupPoint = QCursor::pos();
  popupActive = true;
  // The menu takes the mouse: the release of a press that opened it goes to the menu, so the
  // press ends here, as when another window takes the capture. Held on, it would take the next
  // click wherever it lands.
  if (auto* mouse = WindowMouseService::Get(); mouse && mouse->pressTarget) {
    Message lost;
    lost.id = WM_CAPTURECHANGED;
    mouse->procMessage(mouse->pressTarget->window, lost);
  }
  int id = 0;
  if (chooser) {
    id = chooser(own_);
  } else if (QAction* a = own_.exec(popupPoint)) {
    id = a->data().toInt();
  }
  popupActive = false;
  if (onClose)
    onClose();
  if (id) {
    popupActive = true;
    struct Reset {
      ~Reset() { PopupMenu::popupActive = false; }
    } reset;
    runCommand(id);
  }
  if (auto* mouse = WindowMouseService::Get())
    mouse->checkKeyHold();
}

} // namespace Window
