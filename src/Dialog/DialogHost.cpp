/*
 * Keeps one process-wide set of callbacks and forwards dialog requests to it. Each callback is
 * tested on its own at every call, so a host may fill in only some of them and the rest use their
 * fallbacks. Setting a default-constructed host brings back all the fallbacks.
 */
#include "Dialog/DialogHost.h"

#include <QCursor>
#include <QMenu>
#include <cmath>

namespace Dialog {

namespace {
DialogHost& host()
{
  // Built on the first call, so it is ready even for callers that run during static
  // initialisation.
  static DialogHost h; // UI thread only
  return h;
}
} // namespace

void setDialogHost(DialogHost h) { host() = std::move(h); }
const DialogHost& dialogHost() { return host(); }

QWidget* mainWindow() { return host().mainWindow ? host().mainWindow() : nullptr; }

std::shared_ptr<void> openModalScope() { return host().modalScope ? host().modalScope() : nullptr; }

std::optional<QPoint> popupPoint() { return host().popupPoint ? host().popupPoint() : std::nullopt; }

std::wstring showToolTip(QPoint point, const std::wstring& text, int timeout)
{
  return host().showToolTip ? host().showToolTip(point, text, timeout) : text;
}

void hideToolTip()
{
  if (host().hideToolTip)
    host().hideToolTip();
}

std::wstring translateTable(const char* table, const std::wstring& text)
{
  return host().translate ? host().translate(table, text) : text;
}

QAction* runPopup(QMenu& menu) { return host().runPopup ? host().runPopup(menu) : menu.exec(QCursor::pos()); }

double rateToNumber(int rate, int scale)
{
  if (host().rateToNumber)
    return host().rateToNumber(rate, scale);
  // 30000 / 1001 gives about 29.97; a zero scale gives 0 instead of a division by zero.
  return scale != 0 ? double(rate) / scale : 0.0;
}

void numberToRate(double number, int& rate, int& scale)
{
  if (host().numberToRate) {
    host().numberToRate(number, rate, scale);
    return;
  }
  // Keeps three decimals: 23.976 becomes 23976 / 1000. Rounding matters because the product may
  // fall just below the whole number.
  rate = int(std::lround(number * 1000));
  scale = 1000;
}

} // namespace Dialog
