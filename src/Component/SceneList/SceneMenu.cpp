/*
 * Adds the scene entries to a menu that the caller owns and shows. Each entry's handler captures
 * plain ids and looks up the edit service when it runs, so nothing from the call is held by
 * reference. Whether delete and paste are enabled is decided once, while the menu is being filled.
 * With a negative targetId copy and paste are left out, but new and load are still offered and
 * pass that value on.
 */
#include "Component/SceneList/SceneMenu.h"

#include "Edit/Command/EditDialogs.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Window/BaseMenu.h"

namespace Component {

using Edit::EditDialogs;
using Edit::EditService;

void appendSceneMenuItems(Window::BaseMenu& menu, const Edit::Scene& scene, int targetId)
{
  // The entries reach the scene by id: the menu may outlive it.
  const int sceneId = scene.id;
  // Captures nothing, so the handlers can copy it. A null result makes an entry do nothing.
  auto service = [] { return EditService::Get(); };
  menu.insertItem(L"シーンを新規作成", [=] {
    if (EditService* edit = service())
      edit->createSceneLikeCurrent(targetId);
  });
  // The scene with id 0 cannot be deleted, so its entry is greyed.
  menu.insertItem(L"シーンを削除",
                  [=] {
                    if (EditService* edit = service())
                      edit->deleteScene(sceneId);
                  })
      .setEnabled(sceneId != 0);
  menu.insertItem(L"シーンを複製", [=] {
    if (EditService* edit = service())
      edit->duplicateScene(sceneId);
  });
  menu.insertSeparator();
  if (targetId >= 0) {
    menu.insertItem(L"コピー", [=] {
      if (EditService* edit = service())
        edit->copyScene(sceneId);
    });
    // This lookup serves only the enabled state below. The handler looks the service up again, as
    // the click comes later.
    EditService* edit = service();
    menu.insertItem(L"貼り付け",
                    [=] {
                      if (EditService* e = service())
                        e->pasteScene(targetId);
                    })
        .setEnabled(edit && edit->getProject().getClipboardScene() != nullptr);
    menu.insertSeparator();
  }
  menu.insertItem(L"シーン名を変更", [=] {
    if (EditService* edit = service())
      edit->renameScene(sceneId);
  });
  menu.insertItem(L"シーンの設定", [=] {
    EditService* edit = service();
    if (!edit)
      return;
    // The scene is searched by id again because it may have gone since the menu was filled.
    const auto scene = edit->getProject().findScene(sceneId);
    if (!scene)
      return;
    EditService::VideoBlock video;
    video.rate = scene->videoRate;
    video.scale = scene->videoScale;
    video.width = scene->width;
    video.height = scene->height;
    video.background = scene->background;
    edit->settingScene(sceneId, scene->name, video, scene->audioRate);
  });
  menu.insertSeparator();
  menu.insertItem(L"シーンをファイルから作成", [=] {
    std::wstring path;
    if (!EditDialogs::showOpenFile(path, EditDialogs::sceneFilter()))
      return;
    if (EditService* edit = service())
      edit->loadScene(path, targetId);
  });
  menu.insertItem(L"シーンをファイルに保存", [=] {
    if (EditService* edit = service())
      edit->saveScene(sceneId);
  });
}

} // namespace Component
