/*
 * Fills in the callbacks through which the edit service reaches the dialogs, the footer, the mouse
 * service and the clipboard. Copying a frame takes three stages: the copier requests a one-off
 * render, the render's callback converts the buffer and posts a CopyImage command, and the handler
 * registered here sets the clipboard. The window and event services must already exist at
 * installation, because their hooks are silently skipped otherwise.
 */
#include "Startup/EditServiceHooks.h"

#include "Dialog/DialogItemText.h"
#include "Dialog/FileDialog.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/SceneDialog.h"
#include "Edit/Command/EditDialogs.h"
#include "Edit/EditService.h"
#include "Event/EventService.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Startup/SessionEnd.h"
#include "System/Clipboard.h"
#include "Window/ModalScope.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Startup {
namespace {

constexpr int kCtrlKey = 17;

using ClipboardImage = std::shared_ptr<Media::ImageBuffer>;

// The cursor frame as a one-off render; the task thread converts it and posts it to the UI thread,
// which puts it on the clipboard (posted: the UI thread may itself be waiting for the renders).
void copyFrameImage(int frame, int format)
{
  Render::RenderService* render = Render::RenderService::Get();
  if (!render)
    return;
  // The callback runs later on the task thread, so it captures the format by value and looks the
  // event service up again there.
  render->getVideoWorker().requestRenderingFrame(
      Render::RenderTaskType::OneOff, frame, [format](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
        Event::EventService* events = Event::EventService::Get();
        if (!events)
          return;
        events->postCommand(Event::CopyImage,
                            std::make_unique<ClipboardImage>(buffer.convertToImage(std::uint32_t(format), true)));
      });
}

void putImageOnClipboard(std::intptr_t payload)
{
  // The payload points to the posted shared_ptr, not to the image, hence the two dereferences
  // below.
  const auto* image = reinterpret_cast<const ClipboardImage*>(payload);
  // Covers both a missing payload and a conversion that gave no image; the clipboard then keeps
  // what it had.
  if (image && *image) {
    const Media::ImageBuffer& i = **image;
    System::Clipboard::setImage(int(i.width()), int(i.height()), int(i.pitch()), int(i.format()), i.data());
  }
}

} // namespace

void installEditServiceHooks(Edit::EditService& edit)
{
  using Edit::EditDialogs;
  EditDialogs::Hooks& dialogs = EditDialogs::hooks();
  dialogs.sceneDialog = [](const std::wstring& title, EditDialogs::SceneValues& v) {
    Dialog::SceneDialog dialog(title);
    // Without withName the dialog gets a null name pointer, while the other values are always
    // passed for editing.
    return dialog.show(v.withName ? &v.name : nullptr, &v.width, &v.height, &v.rate, &v.scale, &v.audioRate,
                       &v.background);
  };
  dialogs.inputString = [](const std::wstring& title, std::wstring& text) {
    Dialog::InputStringDialog dialog(title);
    auto& row = dialog.addLabeledText(L"名前", text);
    if (!dialog.create())
      return false;
    // The caller's text is replaced only after the dialog was confirmed.
    text = row.value;
    return true;
  };
  dialogs.openFile = [](std::wstring& path, const std::wstring& filter) {
    return Dialog::showOpenFileDialog(path, filter);
  };
  dialogs.saveFile = [](std::wstring& path, const std::wstring& filter) {
    return Dialog::showSaveFileDialog(path, filter, nullptr, nullptr, true, Dialog::kOverwritePrompt);
  };

  // Every close of the main window asks the save question first.
  if (Window::WindowService* windows = Window::WindowService::Get())
    windows->confirmClose = &SessionEnd::confirmQuit;

  // The scene is ignored; only the frame number reaches the render request.
  edit.frameImageCopier = [](const std::shared_ptr<Edit::Scene>&, int frame, int format) {
    copyFrameImage(frame, format);
  };
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::CopyImage, putImageOnClipboard);
  edit.progressText = [](const std::wstring& text) {
    Window::WindowService* windows = Window::WindowService::Get();
    if (windows && windows->footer)
      windows->footer->setProgress(text, nullptr, 0.0f);
  };
  edit.getBackupHistory().modalOpen = [] { return Window::ModalScope::openCount() > 0; };
  edit.selectionGesture.claim = [](Window::WindowMouse* control, int code) {
    Window::WindowMouseService* mouse = Window::WindowMouseService::Get();
    if (!mouse)
      return false;
    // A free key hold is taken for this control. If one exists, only its key code is compared, not
    // its holder: with 17 held, a claim for 17 succeeds and a claim for 16 fails.
    if (!mouse->keyHoldObject)
      return mouse->holdKey(control, code);
    return mouse->keyHoldKey == code;
  };
  edit.selectionGesture.ctrlHeld = [] {
    Window::WindowMouseService* mouse = Window::WindowMouseService::Get();
    // An installed isKeyDown callback takes precedence over the service's own key state.
    return mouse && (mouse->isKeyDown ? mouse->isKeyDown(kCtrlKey) : mouse->keyState(kCtrlKey));
  };
  edit.selectionGesture.focusHeld = [] {
    Window::WindowMouseService* mouse = Window::WindowMouseService::Get();
    return mouse && mouse->focusObject != nullptr;
  };
}

void removeEditServiceHooks()
{
  // Assigning an empty Hooks drops the four dialogs in one step.
  Edit::EditDialogs::hooks() = {};
  if (Window::WindowService* windows = Window::WindowService::Get())
    windows->confirmClose = nullptr;
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::CopyImage, {});
}

} // namespace Startup
