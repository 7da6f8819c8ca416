#include "Dialog/ToolTip.h"

namespace Dialog {
namespace {

// Shown and installed on the UI thread only.
ToolTipPresenter& presenter()
{
  static ToolTipPresenter p;
  return p;
}

} // namespace

void showToolTipAtCursor(const std::wstring& text, int timeout)
{
  if (presenter()) {
    presenter()(text, timeout);
  }
}

void setToolTipPresenter(ToolTipPresenter p) { presenter() = std::move(p); }

} // namespace Dialog
