/*
 * Hands the movie player callbacks for its timer handle, progress, cursor and sound failure, and
 * gives the window service a way to stop playback, which ModalScope calls when a dialog opens. The
 * callbacks look up their services on each call and skip the work when one is absent. The window
 * service has to exist at installation, or the stop hook is not set.
 */
#include "Window/PlayerInterface.h"

#include "Edit/EditService.h"
#include "Render/MoviePlayer.h"
#include "Window/Translate.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

bool g_noSoundTold = false;

} // namespace

void installPlayerInterface()
{
  // A new installation may report missing sound once more.
  g_noSoundTold = false;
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
      // Both cursors are set: the default so that the shape lasts through later requests, the
      // requested one so that applyCursor() shows it at once.
      mouse->defaultCursor = playing ? MouseCursor::AppStarting : MouseCursor::Arrow;
      mouse->requestedCursor = mouse->defaultCursor;
      mouse->applyCursor();
    }
  };
  // Playback goes on silently; the footer says why, once per run.
  ui.noSound = [](const std::wstring& reason) {
    WindowService* service = WindowService::Get();
    // The flag is set only after this test, so a report that found no footer does not use up the
    // single message.
    if (g_noSoundTold || !service || !service->footer)
      return;
    g_noSoundTold = true;
    std::wstring text = translate("Message", L"audio player initialize failed.");
    if (!reason.empty())
      text += L" (" + reason + L")";
    service->footer->setText(text.c_str(), nullptr);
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
