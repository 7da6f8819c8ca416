/*
 * Stops playback and disables the main window and the client frames while a scope lives, then
 * enables again just those it had found enabled. A nested scope finds the outer one's windows
 * already disabled, records them as off and so leaves them locked when it closes.
 */
#include "Window/ModalScope.h"

#include <QPointer>

#include "Window/ProgramWindow.h"
#include "Window/WindowClient.h"
#include "Window/WindowFloating.h"
#include "Window/WindowService.h"

namespace Window {

ModalScope::ModalScope()
{
  ++openCount_;
  ++opened;
  WindowService* service = WindowService::Get();
  if (!service)
    return;
  if (service->stopPlayback)
    service->stopPlayback();
  if (service->mainWindow)
    enabled_[service->mainWindow] = service->mainWindow->isEnabled();
  for (const auto& [name, entry] : service->clientNames)
    if (entry.client && entry.client->frame)
      enabled_[entry.client->frame->frameWindow] = entry.client->frame->frameWindow->isEnabled();
  for (auto& [w, on] : enabled_)
    if (on)
      w->setEnabled(false);
}

ModalScope::~ModalScope()
{
  --openCount_;
  WindowService* service = WindowService::Get();
  const auto& alive = ProgramWindow::all();
  for (auto& [w, on] : enabled_) {
    // The lookup compares pointer values only, so a deleted window is skipped before its pointer
    // is used.
    if (!on || !alive.count(w))
      continue; // a window that went away meanwhile
    w->setEnabled(true);
    if (service && w == service->mainWindow) {
      w->raise();
      w->activateWindow();
    }
  }
}

} // namespace Window
