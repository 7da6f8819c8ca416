#pragma once
// What dialogs need of the window layer, in one place: the main window as default owner, the
// modal scope around every dialog, the point where the last context menu opened, and hiding the
// shared tool tip before a dialog opens.
#include <QPoint>
#include <memory>
#include <optional>

class QWidget;

namespace Dialog {

// The main window while the window service exists, else null.
QWidget* mainWindow();
// Stops playback and disables the program's windows until the returned object goes.
std::shared_ptr<void> openModalScope();
// While a command chosen from a context menu runs: the point where that menu opened.
std::optional<QPoint> popupPoint();
void hideToolTip();

} // namespace Dialog
