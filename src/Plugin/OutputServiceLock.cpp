// The user interface while an export runs: the lock, the window layer's part and the cancel.
#include <atomic>

#include "Dialog/MessageBox.h"
#include "Plugin/OutputService.h"

namespace Plugin {

namespace {

std::atomic<bool> g_uiEnabled{true};

std::mutex& interfaceMutex()
{
  static std::mutex m;
  return m;
}

OutputService::UserInterface& userInterface()
{
  static OutputService::UserInterface ui;
  return ui;
}

} // namespace

void OutputService::setUserInterface(UserInterface ui)
{
  std::lock_guard<std::mutex> lock(interfaceMutex());
  userInterface() = std::move(ui);
}

OutputService::UserInterface OutputService::getUserInterface()
{
  std::lock_guard<std::mutex> lock(interfaceMutex());
  return userInterface();
}

void OutputService::setUiEnabled(bool enabled)
{
  if (g_uiEnabled.exchange(enabled) == enabled)
    return;
  if (const UserInterface ui = getUserInterface(); ui.setEnabled)
    ui.setEnabled(enabled);
}

bool OutputService::isUiEnabled() { return g_uiEnabled; }

void OutputService::confirmCancel()
{
  std::shared_ptr<OutputFile> job = getRunningJob();
  if (!job || job->isCancelled())
    return;
  // The job is held across the question: the export may end while the box is open.
  if (Dialog::showConfirm(L"ファイル出力を中断しますか？", true))
    job->requestCancel();
}

} // namespace Plugin
