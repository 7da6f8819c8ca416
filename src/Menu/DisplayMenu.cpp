/*
 * Builds the menu that shows and hides windows, zooms the preview and the timeline, flips display
 * options and controls playback. The build runs through the registered windows once, but the
 * actions and predicates defined here look up their service, panel or player when they run, so a
 * panel that is closed or made again leaves no stale pointer in an entry. Windows are remembered
 * by registration key, which the toggle and the check mark both resolve through the window
 * service's clientNames. The build itself dereferences the window service and the menu manager, so
 * both must exist before it is called.
 */
#include "Menu/DisplayMenu.h"

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Dialog/MessageBox.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "Window/Shortcut.h"
#include "Window/WindowClient.h"
#include "Window/WindowService.h"

namespace Menu {

namespace {

// The preview's entries act on its panel and the player, and do nothing while they are missing.
Component::PreviewControl* previewArea()
{
  Component::PreviewEditComponent* panel = Component::PreviewEditComponent::getPointer();
  return panel ? panel->preview() : nullptr;
}

Render::MoviePlayer* moviePlayer()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? render->getPlayer() : nullptr;
}

// Playback starts (buffered or not) or stops (back to where it started, or pausing).
void playOrStop(bool restoreCursor, bool bufferedStart)
{
  Render::MoviePlayer* player = moviePlayer();
  if (!player)
    return;
  // Each flag matters in one state only: restoreCursor when the player is running, bufferedStart
  // when it is not. With (true, true) a running player stops and restores the cursor, and the
  // buffering flag is ignored.
  if (player->isPlaying())
    player->stop(restoreCursor);
  else
    player->play(bufferedStart);
}

} // namespace

std::vector<int> DisplayMenu::previewZooms() { return Component::PreviewControl::zoomList(); }

std::wstring DisplayMenu::zoomText(int zoom)
{
  return zoom == 0 ? std::wstring(L"WindowSize") : System::formatText(L"%d%%", zoom);
}

void DisplayMenu::toggleWindow(const std::wstring& key)
{
  Window::WindowService* service = Window::WindowService::Get();
  if (!service)
    return;
  // The lookup uses find, because operator[] would add an empty entry for an unknown key.
  auto it = service->clientNames.find(key);
  if (it == service->clientNames.end() || !it->second.client)
    return;
  Window::WindowClient* client = it->second.client;
  // A hidden client that does not float needs its place in the layout back before it is shown. A
  // floating one keeps its own frame, and a visible one is about to be hidden, so both skip this
  // step.
  if (client->isHidden() && !client->isFloating()) {
    // A member of a tab group takes over the group's place; a client without a group is docked by
    // itself.
    if (client->group)
      service->replaceGroupClient(client);
    else
      service->dockClient(client);
  }
  // The argument is the wanted state: a hidden client is passed true and a shown one false.
  client->procShow(client->isHidden());
  // The layout is updated last, once the client's new visibility is set.
  service->updateLayout();
}

namespace {

bool isShown(const std::wstring& key)
{
  Window::WindowService* service = Window::WindowService::Get();
  if (!service)
    return false;
  auto it = service->clientNames.find(key);
  // A key that is not registered, or whose client is gone, counts as hidden, so its entry is
  // simply unchecked.
  return it != service->clientNames.end() && it->second.client && !it->second.client->isHidden();
}

// The timeline's entries act on its panel and are greyed while it does not exist.
bool hasTimeline() { return Component::EditComponent::Get() != nullptr; }

// One zoom-table entry larger or smaller, the cursor frame kept at its x.
void stepTimelineZoom(int steps)
{
  Component::EditComponent* timeline = Component::EditComponent::Get();
  Edit::EditService* edit = Edit::EditService::Get();
  if (!timeline || !edit || !edit->getCurrentScene())
    return;
  const Edit::Scene& scene = *edit->getCurrentScene();
  // The step counts positions in the zoom table from the scene's present level, so 1 is the next
  // entry and -1 the one before; the cursor frame is handed over as the point to hold still.
  timeline->setZoom(Edit::FrameZoom::stepZoomLevel(scene.zoom.value(), steps), scene.cursorFrame, false);
}

void stepLayerHeight(int steps)
{
  if (Component::EditComponent* timeline = Component::EditComponent::Get())
    timeline->stepLayerHeight(steps);
}

// A linear search by client pointer, the reverse of the usual lookup by key. The key is empty when
// no entry holds the client.
std::wstring keyOf(Window::WindowService& service, Window::WindowClient* client)
{
  for (const auto& [key, entry] : service.clientNames)
    if (entry.client == client)
      return key;
  return {};
}

} // namespace

void DisplayMenu::build()
{
  Window::WindowMenu& menu = top();
  Window::WindowMenuManager& bar = *manager();
  Window::WindowService& service = *Window::WindowService::Get();
  std::vector<std::wstring> explorers;
  for (Window::WindowClient* client : service.clientsByNumber()) {
    const std::wstring key = keyOf(service, client);
    // rfind with position 0 is a prefix test: "Window.explorer2" matches, "MyWindow.explorer" does
    // not. Matching windows are held back for the sub-menu built after this loop.
    if (client->section.name().rfind("Window.explorer", 0) == 0) {
      explorers.push_back(key);
      continue;
    }
    // The key is captured by value, since the loop's string is gone long before the entry is used.
    auto ref = addItem(
        menu, client->getTitle(), [key] { toggleWindow(key); }, 0);
    bar.setCheckPredicate(ref, [key] { return isShown(key); });
  }
  Window::BaseMenu explorerMenu(menu, L"メディアエクスプローラー");
  for (const std::wstring& key : explorers) {
    auto ref = addItem(
        explorerMenu, service.clientNames[key].client->getTitle(), [key] { toggleWindow(key); }, 0);
    bar.setCheckPredicate(ref, [key] { return isShown(key); });
    // The title is asked for again through the key, so an explorer whose title changes does not
    // keep the text it had when the menu was built.
    bar.setTextProvider(ref.id, [key] {
      Window::WindowService* s = Window::WindowService::Get();
      // Without a service the iterator is a default one, which must not be compared with anything;
      // the test of s in the return below comes first for that reason.
      auto it = s ? s->clientNames.find(key) : decltype(s->clientNames.end()){};
      return s && it != s->clientNames.end() && it->second.client ? it->second.client->getTitle() : std::wstring();
    });
  }
  menu.insertSeparator();

  // The zoom entries act on the preview and the timeline.
  // A zoom list that does not read is shown as the settings error it is; the menu is built
  // without the list, so that start-up (or the rebuild for a new language) goes on.
  std::vector<int> zooms;
  try {
    zooms = previewZooms();
  } catch (const std::exception& e) {
    // The report is shown directly only when postException returns false.
    if (!Dialog::postException(e))
      Dialog::showExceptionReport(e);
  }
  Window::BaseMenu preview(menu, L"プレビュー編集の拡大表示");
  // A zoom of 0 becomes an entry too: it is labelled by zoomText and handed to setZoom as 0.
  for (int zoom : zooms)
    addItem(
        preview, zoomText(zoom),
        [zoom] {
          if (Component::PreviewControl* area = previewArea())
            area->setZoom(zoom);
        },
        0);
  preview.insertSeparator();
  // Binds a factor to a ready action, so that the two entries below differ only in the number:
  // above 1 for zooming in, below 1 for zooming out.
  const auto zoomStep = [](float factor) {
    return [factor] {
      if (Component::PreviewControl* area = previewArea())
        area->stepZoom(factor);
    };
  };
  addItem(preview, L"ズームイン", zoomStep(1.1f), 107);
  addItem(preview, L"ズームアウト", zoomStep(0.9f), 109);
  Window::BaseMenu layer(menu, L"レイヤー編集の拡大表示");
  addItem(
      layer, L"ズームイン(レイヤー)", [] { stepTimelineZoom(1); }, 222, hasTimeline);
  addItem(
      layer, L"ズームアウト(レイヤー)", [] { stepTimelineZoom(-1); }, 220, hasTimeline);
  layer.insertSeparator();
  addItem(
      layer, L"レイヤーの縦幅を大きく", [] { stepLayerHeight(1); }, Window::kCtrl | 0xDE, hasTimeline);
  addItem(
      layer, L"レイヤーの縦幅を小さく", [] { stepLayerHeight(-1); }, Window::kCtrl | 0xDC, hasTimeline);
  menu.insertSeparator();

  // The switches run through the view commands; the video renderer's are checked already.
  auto renderSwitch = [&](const wchar_t* text, int32_t Render::RenderVideoWorker::*setting, void (*command)(bool)) {
    // One test serves both the check mark and the action. The command takes the wanted state, not
    // a toggle: a setting of 0 makes on() false, so the command is called with true.
    const auto on = [setting] {
      Render::RenderService* render = Render::RenderService::Get();
      return render && Render::RenderVideoWorker::read(render->getVideoWorker().*setting) != 0;
    };
    auto ref = addItem(
        menu, text, [on, command] { command(!on()); }, 0);
    bar.setCheckPredicate(ref, on);
  };
  // The timeline's switches: checked with its own option, inverted by its commands.
  auto timelineSwitch = [&](const wchar_t* text, void (Component::EditComponent::*toggle)(),
                            int32_t Component::EditSetting::*setting) {
    // Unlike the render switches, the timeline's commands take no argument and invert the option
    // themselves, so the present state is read only for the check mark.
    auto ref = addItem(
        menu, text,
        [toggle] {
          if (Component::EditComponent* timeline = Component::EditComponent::Get())
            (timeline->*toggle)();
        },
        0, hasTimeline);
    bar.setCheckPredicate(ref, [setting] {
      Component::EditComponent* timeline = Component::EditComponent::Get();
      return timeline && timeline->setting.*setting != 0;
    });
  };
  timelineSwitch(L"グリッド(BPM)の表示", &Component::EditComponent::setTempoGrid, &Component::EditSetting::TempoGrid);
  renderSwitch(L"グリッド(XY軸)の表示", &Render::RenderVideoWorker::GridXY, &Edit::EditCommand::setGridXY);
  renderSwitch(L"グリッド(カメラ制御)の表示", &Render::RenderVideoWorker::CameraGrid,
               &Edit::EditCommand::setCameraGrid);
  timelineSwitch(L"音声波形の表示", &Component::EditComponent::setWaveform, &Component::EditSetting::DisplayWaveform);
  renderSwitch(L"編集視点(カメラ制御)表示", &Render::RenderVideoWorker::CameraFreeView,
               &Edit::EditCommand::setCameraFreeView);
  renderSwitch(L"クリッピングオブジェクトの視覚化", &Render::RenderVideoWorker::VisibleClippingObject,
               &Edit::EditCommand::setVisibleClippingObjectView);
  auto meter = addItem(
      menu, L"音量レベルメーターの表示",
      [] {
        Render::MoviePlayer* player = moviePlayer();
        if (!player)
          return;
        // With the panel open the change goes through it, so that the panel can follow. Without
        // one the player's flag is flipped here between 0 and 1, and the check mark still changes,
        // as it reads that same flag.
        if (Component::PreviewEditComponent* panel = Component::PreviewEditComponent::getPointer())
          panel->setVisibleLevelMeter(player->VisibleLevelMeter == 0);
        else
          player->VisibleLevelMeter = player->VisibleLevelMeter == 0 ? 1 : 0;
      },
      0);
  bar.setCheckPredicate(meter, [] { return moviePlayer() && moviePlayer()->VisibleLevelMeter != 0; });
  menu.insertSeparator();

  // All three entries toggle through playOrStop. While playing, the first and the third do the
  // same thing, stopping and restoring the cursor, and only the second pauses; while stopped, only
  // the third starts buffered.
  Window::BaseMenu play(menu, L"プレビュー再生");
  addItem(
      play, L"プレビュー再生・停止", [] { playOrStop(true, false); }, 32);
  addItem(
      play, L"プレビュー再生・一時停止", [] { playOrStop(false, false); }, Window::kCtrl | 32);
  addItem(
      play, L"再生バッファの最大まで取得して再生", [] { playOrStop(true, true); }, Window::kCtrl | Window::kShift | 32);
}

} // namespace Menu
