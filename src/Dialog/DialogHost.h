#pragma once
// What run-time dialogs need of the layers above them, installed by those layers while they exist
// (the window layer: Window::installDialogPresenter). Without a host a dialog has no owner and no
// modal scope, opens at the cursor, shows no tool tips (an active DialogSeam still records the
// refusals), translates nothing, and frame rates are plain quotients.
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace Dialog {

struct DialogHost {
  // Stops playback and disables the program's windows while the returned object lives.
  std::function<std::shared_ptr<void>()> modalScope;
  std::function<QWidget*()> mainWindow;
  // While a command chosen from a context menu runs: the point where that menu opened.
  std::function<std::optional<QPoint>()> popupPoint;
  // The shared tool tip at a screen point ("Message" table); returns the text as shown.
  std::function<std::wstring(QPoint point, const std::wstring& text, int timeout)> showToolTip;
  std::function<void()> hideToolTip;
  // A text through a table of the active language ("Dialog", "Menu", ...).
  std::function<std::wstring(const char* table, const std::wstring& text)> translate;
  // Shows a context menu at the cursor and gives the chosen action, or null.
  std::function<QAction*(QMenu& menu)> runPopup;
  // Frame rates as people read them, through the configured list of rates.
  std::function<double(int rate, int scale)> rateToNumber;
  std::function<void(double number, int& rate, int& scale)> numberToRate;
};

void setDialogHost(DialogHost host);
const DialogHost& dialogHost();

// The host's parts, each with its behaviour without a host.
QWidget* mainWindow();
std::shared_ptr<void> openModalScope();
std::optional<QPoint> popupPoint();
std::wstring showToolTip(QPoint point, const std::wstring& text, int timeout);
void hideToolTip();
std::wstring translateTable(const char* table, const std::wstring& text);
QAction* runPopup(QMenu& menu);
double rateToNumber(int rate, int scale);
void numberToRate(double number, int& rate, int& scale);

} // namespace Dialog
