/*
 * Fills the Dialog layer's hooks with functions of the window layer, so that Dialog can open modal
 * scopes, find its owner window, show tips, translate and run popups through callbacks. Most hooks
 * capture nothing and look up the current service or popup state when called, so they may be
 * installed before the main window exists.
 */
#include "Window/DialogPresenter.h"

#include <memory>

#include <QCursor>
#include <QMenu>

#include "Dialog/DialogHost.h"
#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Edit/FrameRate.h"
#include "Window/ModalScope.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"
#include "Window/Translate.h"
#include "Window/WindowService.h"

namespace Window {

void installDialogPresenter()
{
  Dialog::setModalScopeFactory([] { return std::make_shared<ModalScope>(); });
  Dialog::setOwnerWindowQuery([]() -> QWidget* {
    WindowService* service = WindowService::Get();
    return service ? service->mainWindow : nullptr;
  });
  Dialog::setToolTipPresenter([](const std::wstring& text, int timeout) { ToolTips::showAtCursor(text, timeout); });
  Dialog::DialogHost dialogs;
  dialogs.modalScope = [] { return std::make_shared<ModalScope>(); };
  dialogs.mainWindow = []() -> QWidget* {
    WindowService* service = WindowService::Get();
    return service ? service->mainWindow : nullptr;
  };
  // A point is given only while a popup is active; otherwise the stale popupPoint is withheld and
  // the caller gets nullopt.
  dialogs.popupPoint = []() -> std::optional<QPoint> {
    if (PopupMenu::popupActive)
      return PopupMenu::popupPoint;
    return std::nullopt;
  };
  // Returns the text the tool tip holds after the call, read back from ToolTips rather than copied
  // from the argument.
  dialogs.showToolTip = [](QPoint point, const std::wstring& text, int timeout) {
    ToolTips::show(point, text, timeout);
    return ToolTips::text();
  };
  dialogs.hideToolTip = [] {
    if (ToolTips::shown())
      ToolTips::hide();
  };
  dialogs.translate = [](const char* table, const std::wstring& text) { return translate(table, text); };
  // A list's context menu behaves as the program's popups: shown at the cursor, or chosen by a
  // test's chooser, and the point where it opened is known while its command runs.
  dialogs.runPopup = [](QMenu& menu) -> QAction* {
    // The point is stored before the flag is raised, because popupPoint is read by others only
    // when popupActive is set.
    PopupMenu::popupPoint = QCursor::pos();
    PopupMenu::popupActive = true;
    QAction* chosen = nullptr;
    if (PopupMenu::chooser) {
      // An id of 0 counts as no choice, which also keeps actions without data from matching, as
      // their data converts to 0. Only the menu's own actions are searched, not those of submenus.
      const int id = PopupMenu::chooser(menu);
      for (QAction* a : menu.actions())
        if (id && a->data().toInt() == id)
          chosen = a;
    } else {
      // exec blocks until the menu closes, so handlers triggered by the action run with the flag
      // still set; a caller acting on the returned action runs after it is cleared.
      chosen = menu.exec(PopupMenu::popupPoint);
    }
    PopupMenu::popupActive = false;
    return chosen;
  };
  dialogs.rateToNumber = [](int rate, int scale) { return Edit::FrameRate::toNumber(rate, scale); };
  dialogs.numberToRate = [](double number, int& rate, int& scale) { Edit::FrameRate::fromNumber(number, rate, scale); };
  // The host is moved in as the last step, once every callback is assigned.
  Dialog::setDialogHost(std::move(dialogs));
}

} // namespace Window
