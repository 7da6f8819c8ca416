// The timeline's option menu and its scene tab.
#include <QCursor>

#include "Component/SceneList/SceneMenu.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Window/PopupMenu.h"

namespace Component {

// Check marks are read once, while the menu is being built, but each option's action flips the
// live value when it is chosen. The layer header's context menu also calls this to append the same
// entries after its own.
void EditComponent::procMenu(Window::BaseMenu& menu)
{
  menu.insertItem(L"グリッド(BPM)の表示", [this] { setTempoGrid(); }).setChecked(setting.TempoGrid);
  menu.insertItem(L"音声波形の表示", [this] { setWaveform(); }).setChecked(setting.DisplayWaveform);
  menu.insertSeparator();
  Window::BaseMenu options(menu, L"オプション");
  options.insertItem(L"グリッド(BPM)の設定", [this] { openTempoDialog(); });
  options.insertSeparator();
  // Options stored in the edit service are left out of the menu when there is no service, since
  // both the check mark and the action dereference it.
  auto editOption = [&](const wchar_t* text, int32_t Edit::EditService::*member) {
    if (!edit)
      return;
    // The logical not keeps the integer a boolean: 0 becomes 1, and 1 or another nonzero value
    // becomes 0.
    options.insertItem(text, [this, member] { edit->*member = !(edit->*member); }).setChecked(edit->*member);
  };
  // The follow-up runs after the flip, so a repaint or layout already sees the new value; nullptr
  // means the flip alone is enough. It is captured by copy because the action outlives this call's
  // locals.
  auto ownOption = [&](const wchar_t* text, int32_t EditSetting::*member, std::function<void()> after) {
    options
        .insertItem(text,
                    [this, member, after] {
                      setting.*member = !(setting.*member);
                      if (after)
                        after();
                    })
        .setChecked(setting.*member);
  };
  auto repaint = [this] { procPaint(); };
  editOption(L"選択オブジェクトの追従", &Edit::EditService::MoveFrameFollowFocusObject);
  editOption(L"シングルクリックでオブジェクトをフォーカス(レイヤー)", &Edit::EditService::SingleClickFocusLayerObject);
  editOption(L"クリック時にオブジェクトのグループを選択(レイヤー)", &Edit::EditService::ClickLayerObjectSelectGroup);
  editOption(L"オブジェクトのスナップ(レイヤー)", &Edit::EditService::LayerObjectMoveSnap);
  ownOption(L"マウスホイールで縦スクロール(レイヤー)", &EditSetting::LayerWheelMode, nullptr);
  editOption(L"中間点追加・分割を現在のフレームで行う", &Edit::EditService::AddSectionSplitByCursorFrame);
  ownOption(L"動画ファイルのドラッグ＆ドロップ時に音声を分離", &EditSetting::SeparateVideoAudio, nullptr);
  editOption(L"空のシーンへのドラッグ＆ドロップ時にシーン設定を合わせる", &Edit::EditService::AdjustSceneByDropFile);
  ownOption(L"音声波形を絶対値で表示", &EditSetting::DisplayAbsoluteWaveform, repaint);
  ownOption(L"音声波形表示時はオブジェクト名を非表示", &EditSetting::HideObjectNameWaveform, repaint);
  ownOption(L"オブジェクト名を常に先頭から表示", &EditSetting::DisplayObjectNameFromHead, nullptr);
  ownOption(L"オブジェクトの区間変更時に時間を表示", &EditSetting::ShowMoveObjectTime, nullptr);
  ownOption(L"対象レイヤー範囲を表示", &EditSetting::DisplayLayerRange, repaint);
  // The bars are laid out again before the panel is moved and painted, so the painting comes last,
  // on the new arrangement.
  ownOption(L"スクロールバーを上側に表示", &EditSetting::displayScrollBarUp, [this] {
    layoutScrollBars();
    procMove();
    procPaint();
  });
  appendWindowMenu(menu);
}

EditComponent::SceneButtonControl::SceneButtonControl(Window::WindowControl* parent, EditComponent* o)
    : TextButtonControl(parent, 0, 2, -3, -4, 2), owner(o)
{
  takesContextMenu = true;
  onClick = [this](Control::ButtonControl*) { showSceneChoice(); };
}

void EditComponent::SceneButtonControl::showSceneChoice()
{
  Edit::EditService* edit = owner->edit;
  if (!edit)
    return;
  Window::PopupMenu popup;
  const int current = edit->getProject().currentSceneId;
  // Each action keeps the scene's id rather than the loop's reference, which is gone by the next
  // iteration. The radio mark goes to the entry whose id equals currentSceneId.
  for (const auto& scene : edit->getProject().getSceneList()) {
    const int id = scene->id;
    popup.insertItem(scene->name, [edit, id] { edit->updateScene(id); }).setRadioType().setChecked(id == current);
  }
  popup.show();
}

void EditComponent::SceneButtonControl::procContextMenu(int, int)
{
  Edit::EditService* edit = owner->edit;
  // The scene is dereferenced below to fill the menu, so without one no popup appears.
  if (!edit || !edit->getCurrentScene())
    return;
  Window::PopupMenu popup;
  appendSceneMenuItems(popup, *edit->getCurrentScene(), -1);
  popup.show();
}

void EditComponent::SceneButtonControl::procMouseHover()
{
  if (owner->edit && owner->edit->getCurrentScene())
    owner->edit->getCurrentScene()->showInformationTip();
}

} // namespace Component
