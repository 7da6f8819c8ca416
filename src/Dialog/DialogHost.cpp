#include "Dialog/DialogHost.h"

#include "Window/ModalScope.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"
#include "Window/WindowService.h"

namespace Dialog {

QWidget* mainWindow()
{
  Window::WindowService* windows = Window::WindowService::Get();
  return windows ? windows->mainWindow : nullptr;
}

std::shared_ptr<void> openModalScope() { return std::make_shared<Window::ModalScope>(); }

std::optional<QPoint> popupPoint()
{
  if (Window::PopupMenu::popupActive)
    return Window::PopupMenu::popupPoint;
  return std::nullopt;
}

void hideToolTip()
{
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
}

} // namespace Dialog
