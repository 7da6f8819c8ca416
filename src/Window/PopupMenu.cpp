/*
 * Shows a menu at the cursor, waits for a choice and runs the chosen command before returning. An
 * id of 0 means that nothing was chosen.
 */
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
  if (auto* mouse = WindowMouseService::Get())
    mouse->popupTakesMouse();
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
    // The destructor clears the flag even when the command throws; the flag was down while onClose
    // ran.
    struct Reset {
      ~Reset() { PopupMenu::popupActive = false; }
    } reset;
    runCommand(id);
  }
  if (auto* mouse = WindowMouseService::Get())
    mouse->checkKeyHold();
}

} // namespace Window
