#include "Window/PlayerInterface.h"

#include "Edit/EditService.h"
#include "Render/MoviePlayer.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {

void installPlayerInterface()
{
  Render::MoviePlayer::UserInterface ui;
  ui.addWaitHandle = [](int handle, std::function<void()> callback) {
    if (WindowService* service = WindowService::Get())
      service->addWaitHandle(handle, std::move(callback));
  };
  ui.removeWaitHandle = [](int handle) {
    if (WindowService* service = WindowService::Get())
      service->removeWaitHandle(handle);
  };
  ui.setProgress = [](const std::wstring& text, const std::wstring& detail, float fraction) {
    if (WindowService* service = WindowService::Get(); service && service->footer)
      service->footer->setProgress(text, text.empty() ? nullptr : detail.c_str(), fraction);
  };
  ui.setPlayingCursor = [](bool playing) {
    if (WindowMouseService* mouse = WindowMouseService::Get()) {
      mouse->defaultCursor = playing ? MouseCursor::AppStarting : MouseCursor::Arrow;
      mouse->requestedCursor = mouse->defaultCursor;
      mouse->applyCursor();
    }
  };
  Render::MoviePlayer::setUserInterface(std::move(ui));
  if (WindowService* service = WindowService::Get())
    service->stopPlayback = [] {
      if (Edit::EditService* edit = Edit::EditService::Get())
        edit->stopPlayback();
    };
}

void removePlayerInterface()
{
  Render::MoviePlayer::setUserInterface({});
  if (WindowService* service = WindowService::Get())
    service->stopPlayback = nullptr;
}

} // namespace Window
