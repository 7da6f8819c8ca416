// The user interface while an export runs: locked menus and windows, and the ways to cancel.
#include <QMenuBar>

#include "Dialog/MessageBox.h"
#include "Plugin/OutputService.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowService.h"

namespace Plugin {

void OutputService::setUiEnabled(bool enabled, bool (*filter)(Window::WindowHandle, const Window::Message&))
{
  if (Window::uiEnabled == enabled)
    return;
  Window::uiEnabled = enabled;
  if (enabled || !filter)
    Window::uiMessageFilter = nullptr;
  else
    Window::uiMessageFilter = filter;
  Window::WindowService* window = Window::WindowService::Get();
  if (!window || !window->menu)
    return;
  for (auto& top : window->menu->menus)
    if (top && top->barAction)
      top->barAction->setEnabled(enabled);
  if (QMenuBar* bar = window->menu->bar())
    bar->update();
}

bool OutputService::isUiEnabled() { return Window::uiEnabled; }

bool OutputService::filterLockedMessage(Window::WindowHandle window, const Window::Message& msg)
{
  OutputService* service = Get();
  if (!service)
    return false;
  switch (msg.id) {
  case Window::WM_CLOSE:
    service->confirmCancel();
    break;
  case Window::WM_KEYDOWN:
    if (msg.key == Window::VK_ESCAPE)
      service->confirmCancel();
    break;
  case Window::WM_RBUTTONUP: {
    Window::PopupMenu menu;
    menu.insertItem(L"ファイル出力を中断", [] {
      if (OutputService* s = Get())
        s->confirmCancel();
    });
    menu.show();
    break;
  }
  default:
    break;
  }
  return false;
}

void OutputService::confirmCancel()
{
  std::shared_ptr<OutputFile> job = getRunningJob();
  if (!job || job->isCancelled())
    return;
  // The job is held across the question: the export may end while the box is open.
  if (Dialog::showConfirm(L"ファイル出力を中断しますか？", true))
    job->cancel = true;
}

} // namespace Plugin
