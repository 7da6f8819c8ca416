#include "Window/DialogPresenter.h"

#include <memory>

#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Window/ModalScope.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"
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
}

} // namespace Window
