#include "Window/DialogPresenter.h"

#include <memory>

#include "Dialog/MessageBox.h"
#include "Window/ModalScope.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace Window {

void installDialogPresenter()
{
  Dialog::setModalScopeFactory([] { return std::make_shared<ModalScope>(); });
  Dialog::setOwnerWindowQuery([]() -> QWidget* {
    WindowService* service = WindowService::Get();
    return service ? service->mainWindow : nullptr;
  });
}

} // namespace Window
