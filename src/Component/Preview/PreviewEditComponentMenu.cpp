// The preview's context menu: edit commands for the objects under the handles, section commands
// at the cursor, the frame copies, the display switches, the zoom list and the options.
#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Preview/PreviewVideoControl.h"
#include "Dialog/PreviewDialogs.h"
#include "Dialog/SettingDialogs.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "System/Log.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMouseService.h"

namespace Component {

namespace {

// Handle ids from 0 up to, but not including, this value are the ones selectObjectUnder leads back
// to a position handle. The id equal to it marks the position handle itself.
constexpr int kPositionId = 100000000;

Render::MoviePlayer* moviePlayer()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? render->getPlayer() : nullptr;
}

} // namespace

void PreviewEditComponent::setVisibleLevelMeter(bool enable)
{
  System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d", int(enable));
  // The flag belongs to the player, so without one the request is dropped, while procMove and
  // procPaint below still run.
  if (Render::MoviePlayer* player = moviePlayer())
    player->VisibleLevelMeter = enable ? 1 : 0;
  procMove();
  procPaint();
}

// Takes a point in the video view's own coordinates. No handle there, a held Control key, or a
// handle id below 0 or above kPositionId all leave the selection as it was.
void PreviewEditComponent::selectObjectUnder(int x, int y)
{
  PreviewVideoControl& video = *preview_->video();
  const Anchor::AnchorItem* item = video.hitTest(x, y);
  if (!item || !editService_)
    return;
  // 0x11 is the Windows virtual key code of Control. isKeyDown is tested before the call because
  // it may be unset.
  const bool ctrl = mouse && mouse->isKeyDown && mouse->isKeyDown(0x11);
  std::shared_ptr<Edit::Object> object;
  if (!ctrl && item->id == kPositionId) {
    object = item->object;
  } else if (!ctrl && item->id >= 0 && item->id < kPositionId) {
    // A match has the same object as the hit handle, so the loop decides only whether that object
    // counts. A handle with id 5 selects its object only if a handle with id kPositionId exists
    // for the same object and the same effect.
    for (const Anchor::AnchorItem* other : video.interactive)
      if (other->id == kPositionId && other->object == item->object && other->effect == item->effect)
        object = other->object;
  }
  if (object)
    editService_->selectObjectOrGroup(&video, object, editService_->ClickAnchorObjectSelectGroup != 0);
}

void PreviewEditComponent::procContextMenu(int x, int y)
{
  PreviewVideoControl& video = *preview_->video();
  // The point goes from client to window coordinates and then into the view: with x 50,
  // clientRect.x 10 and visible.x 30 the view gets 30. This runs before the menu is built because
  // scene.selection, tested below, decides which commands appear.
  selectObjectUnder(x + clientRect.x - video.visible.x, y + clientRect.y - video.visible.y);
  Edit::EditService* edit = editService_;
  if (!edit || !edit->getCurrentScene())
    return;
  Edit::Scene& scene = *edit->getCurrentScene();
  // The callbacks copy this frame, so a section command works on the frame its enabled state was
  // computed for, even if the cursor moves while the menu is open.
  const int frame = scene.cursorFrame;
  Window::PopupMenu menu;
  using Command = Edit::EditCommand;
  if (!scene.selection.empty()) {
    Command::appendEditMenuItems(menu);
    menu.insertSeparator();
    // One target that permits the action is enough to enable the item, so the command can run with
    // targets in the selection that do not permit it.
    bool canAdd = false, canDelete = false;
    for (const auto& o : Command::getTargets()) {
      canAdd = canAdd || Command::canCreateSectionAt(*o, frame);
      canDelete = canDelete || Command::canDeleteSectionAt(*o, frame);
    }
    menu.insertItem(L"中間点を追加", [frame] { Command::createSection(frame); }).setEnabled(canAdd);
    menu.insertItem(L"中間点を削除", [frame] { Command::deleteSection(frame); }).setEnabled(canDelete);
    menu.insertSeparator();
    Command::appendGroupMenuItems(menu);
  } else {
    // The state is taken from the edit menu entry with the same caption. The literal must match
    // that caption exactly, otherwise the item stays enabled whatever the clipboard holds.
    bool canPaste = true;
    for (const auto& entry : Command::editMenuEntries())
      if (entry.caption == L"貼り付け")
        canPaste = entry.enabled;
    menu.insertItem(L"貼り付け", [] { Command::pasteObject(); }).setEnabled(canPaste);
  }
  menu.insertSeparator();
  menu.insertItem(L"クリップボードにイメージをコピー", [this] { copyImage(88); });
  menu.insertItem(L"クリップボードにイメージをコピー(背景透過)", [this] { copyImage(87); });
  menu.insertSeparator();
  Render::RenderService* render = Render::RenderService::Get();
  Render::RenderVideoWorker* worker = render ? &render->getVideoWorker() : nullptr;
  // The member pointer names the worker setting that gives the check mark, and without a worker
  // the item is unchecked. The item's callback copies command and on because it runs after this
  // lambda's parameters are gone. It sends the opposite of the state seen when the menu was built:
  // a checked item calls command(false).
  const auto view = [&](const wchar_t* text, std::int32_t Render::RenderVideoWorker::*setting, void (*command)(bool)) {
    const bool on = worker && Render::RenderVideoWorker::read(worker->*setting) != 0;
    menu.insertItem(text, [command, on] { command(!on); }).setChecked(on);
  };
  view(L"グリッド(XY軸)の表示", &Render::RenderVideoWorker::GridXY, &Command::setGridXY);
  view(L"グリッド(カメラ制御)の表示", &Render::RenderVideoWorker::CameraGrid, &Command::setCameraGrid);
  view(L"編集視点(カメラ制御)表示", &Render::RenderVideoWorker::CameraFreeView, &Command::setCameraFreeView);
  view(L"クリッピングオブジェクトの視覚化", &Render::RenderVideoWorker::VisibleClippingObject,
       &Command::setVisibleClippingObjectView);
  Render::MoviePlayer* player = moviePlayer();
  const bool meter = player && player->VisibleLevelMeter != 0;
  menu.insertItem(L"音量レベルメーターの表示", [this, meter] { setVisibleLevelMeter(!meter); }).setChecked(meter);
  menu.insertSeparator();
  {
    Window::BaseMenu zoom(menu, L"拡大表示");
    preview_->insertZoomMenu(zoom);
  }
  {
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(L"グリッド(XY軸)の設定", [] {
      // The services are fetched when the item is chosen, so nothing from the time the menu was
      // built is reused.
      Setting::SettingService* settings = Setting::SettingService::Get();
      Edit::EditService* e = Edit::EditService::Get();
      if (!settings || !e)
        return;
      Edit::Scene& s = *e->getCurrentScene();
      // The axis positions pass through the dialog as text. On acceptance the scene gets the
      // parsed integers, while the settings keep the text itself.
      Dialog::GridDialog::Values v{s.gridWidth, s.gridHeight, Edit::Scene::formatIntList(s.gridX),
                                   Edit::Scene::formatIntList(s.gridY)};
      Dialog::GridDialog dialog(L"グリッド(XY軸)の設定");
      if (!dialog.show(v))
        return;
      // Opened only after the dialog was accepted, so cancelling touches neither the scene nor the
      // settings. It stays open until the lambda ends and so spans all the assignments.
      Edit::UpdateSection section(*e);
      section.notifyObjectEdited = true;
      // Assigned from right to left: the setting takes the value first, then the scene takes it
      // from the setting.
      s.gridWidth = settings->GridWidth = v.width;
      s.gridHeight = settings->GridHeight = v.height;
      s.gridX = Edit::Scene::parseIntList(v.axesX);
      s.gridY = Edit::Scene::parseIntList(v.axesY);
      settings->GridX = v.axesX;
      settings->GridY = v.axesY;
    });
    options.insertItem(L"グリッド(カメラ制御)の設定", [] {
      Setting::SettingService* settings = Setting::SettingService::Get();
      Edit::EditService* e = Edit::EditService::Get();
      if (!settings || !e)
        return;
      Edit::Scene& s = *e->getCurrentScene();
      // Working copies for the dialog to change; the scene and settings receive them only after
      // acceptance.
      float step = s.gridStep, range = s.gridRange;
      Dialog::GridCameraDialog dialog;
      if (!dialog.show(step, range))
        return;
      Edit::UpdateSection section(*e);
      section.refreshTimeSetting = true;
      section.notifyObjectEdited = true;
      s.gridStep = settings->GridStep = step;
      s.gridRange = settings->GridRange = range;
    });
    options.insertItem(L"音量レベルメーターの設定", [this, player] {
      if (!player)
        return;
      // The thresholds live in the player and no scene data changes, so this needs no
      // UpdateSection, only the same procMove and procPaint as setVisibleLevelMeter.
      int red = player->LevelMeterThresholdRed, yellow = player->LevelMeterThresholdYellow;
      Dialog::LevelMeterDialog dialog;
      if (!dialog.show(red, yellow))
        return;
      player->LevelMeterThresholdRed = red;
      player->LevelMeterThresholdYellow = yellow;
      procMove();
      procPaint();
    });
    options.insertSeparator();
    const bool onlyPlayback = player && player->LevelMeterOnlyPlayback != 0;
    options
        .insertItem(L"再生中のみ音量レベルメーターを反映",
                    [this, player, onlyPlayback] {
                      if (!player)
                        return;
                      player->LevelMeterOnlyPlayback = onlyPlayback ? 0 : 1;
                      // onlyPlayback still holds the old state, so this branch is the switching
                      // off: it requests the cursor's frame again. Switching on clears the levels
                      // and repaints the meter alone.
                      if (onlyPlayback) {
                        requestFrame(cursorFrame());
                      } else {
                        levelMeter_->resetLevels();
                        levelMeter_->procPaint();
                      }
                    })
        .setChecked(onlyPlayback);
    // Works like view above, but flips an integer field of the edit service directly. With refresh
    // set, the cursor's frame is requested again, as for the two settings that change what is
    // displayed. The others need no new frame: ClickAnchorObjectSelectGroup, for one, is read at
    // the next click in selectObjectUnder.
    const auto toggle = [&](const wchar_t* text, std::int32_t Edit::EditService::*setting, bool refresh) {
      const bool on = edit->*setting != 0;
      options
          .insertItem(text,
                      [this, edit, setting, on, refresh] {
                        edit->*setting = on ? 0 : 1;
                        if (refresh)
                          requestFrame(cursorFrame());
                      })
          .setChecked(on);
    };
    toggle(L"シングルクリックでオブジェクトをフォーカス(プレビュー)", &Edit::EditService::SingleClickFocusAnchorObject,
           false);
    toggle(L"クリック時にオブジェクトのグループを選択(プレビュー)", &Edit::EditService::ClickAnchorObjectSelectGroup,
           false);
    toggle(L"オブジェクトのスナップ(プレビュー)", &Edit::EditService::AnchorObjectMoveSnap, false);
    toggle(L"マウスホバー時に対象以外のアンカーを非表示", &Edit::EditService::MouseHoverHideOtherAnchor, false);
    toggle(L"オブジェクトの移動軌跡に点を表示", &Edit::EditService::DisplayObjectMovePoint, true);
    toggle(L"区間のアンカー表示をオブジェクトの中心位置にする", &Edit::EditService::DisplayObjectCenterAnchor, true);
  }
  procMenu(menu);
  menu.show();
}

} // namespace Component
