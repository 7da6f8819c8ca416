/*
 * Connects the output service to the window layer through a set of callbacks. Each callback looks
 * up the window service when it is called and does nothing if there is none, so no pointer is kept
 * that could outlive it. Locking the interface also installs the message filter, and unlocking
 * clears it; both the filter's cancel paths end in the output service's own confirmation.
 */
#include "Window/OutputInterface.h"

#include <QMenu>
#include <QMenuBar>

#include "Plugin/OutputService.h"
#include "Window/PopupMenu.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowService.h"

namespace Window {

namespace {

void setEnabled(bool enabled)
{
  uiEnabled = enabled;
  uiMessageFilter = enabled ? nullptr : std::function<bool(WindowHandle, const Message&)>(&filterLockedMessage);
  WindowService* service = WindowService::Get();
  if (!service || !service->menu)
    return;
  // The menus themselves too: a menu enabled with its window (as every box enables the main
  // window again when it closes) would enable its title in the bar.
  for (auto& top : service->menu->menus)
    if (top && top->barAction) {
      // Menu and bar title are switched together so that neither state can bring the other back;
      // entries without a title in the bar are left alone.
      top->menu->setEnabled(enabled);
      top->barAction->setEnabled(enabled);
    }
  if (QMenuBar* bar = service->menu->bar())
    bar->update();
}

void confirmCancel()
{
  if (Plugin::OutputService* output = Plugin::OutputService::Get())
    output->confirmCancel();
}

} // namespace

bool filterLockedMessage(WindowHandle window, const Message& msg)
{
  switch (msg.id) {
  case WM_CLOSE:
    confirmCancel();
    break;
  case WM_KEYDOWN:
    if (msg.key == VK_ESCAPE)
      confirmCancel();
    break;
  case WM_RBUTTONUP: {
    // The menu can live on the stack because show() returns only after the menu has closed and the
    // chosen command has run.
    PopupMenu menu;
    menu.insertItem(L"ファイル出力を中断", &confirmCancel);
    menu.show();
    break;
  }
  default:
    break;
  }
  return false;
}

void installOutputInterface()
{
  Plugin::OutputService::UserInterface ui;
  ui.setEnabled = &setEnabled;
  ui.setProgress = [](const std::wstring& title, const std::wstring& detail, float fraction) {
    // An empty title passes a null detail instead of a pointer to text.
    if (WindowService* service = WindowService::Get(); service && service->footer)
      service->footer->setProgress(title, title.empty() ? nullptr : detail.c_str(), fraction);
  };
  ui.addWaitHandle = [](int handle, std::function<void()> callback) {
    if (WindowService* service = WindowService::Get())
      service->addWaitHandle(handle, std::move(callback));
  };
  ui.removeWaitHandle = [](int handle) {
    if (WindowService* service = WindowService::Get())
      service->removeWaitHandle(handle);
  };
  ui.showCompleteBalloon = [] {
    if (WindowService* service = WindowService::Get())
      service->showOutputBalloon();
  };
  ui.removeCompleteBalloon = [] {
    if (WindowService* service = WindowService::Get())
      service->removeOutputBalloon();
  };
  Plugin::OutputService::setUserInterface(std::move(ui));
}

// An empty set of hooks replaces the installed ones, so later calls no longer reach the window
// layer.
void removeOutputInterface() { Plugin::OutputService::setUserInterface({}); }

} // namespace Window
