// The scene operations of the edit service: switching, creating, duplicating, deleting, copying
// and pasting scenes, their names and settings, and scene files.
#include <climits>

#include "Dialog/MessageBox.h"
#include "Edit/Command/EditDialogs.h"
#include "Edit/EditService.h"
#include "Edit/File/IniValueRange.h"
#include "Edit/File/ProjectConvert.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Edit {
namespace {

bool hasObjects(const Scene& scene)
{
  for (int l = 0; l < scene.getLayerCount(); ++l)
    if (!scene.getLayerEntry(l).objects.empty())
      return true;
  return false;
}

// Items that chose the deleted scene would otherwise take the next scene made with its id.
void dropSceneReferences(Project& project, int id)
{
  // Walks every object's effects in the scenes still listed. "No scene" is 0 for a scene item but
  // -1 for media and mask items, so each type is reset its own way.
  for (const auto& scene : project.getSceneList()) {
    for (int l = 0; l <= scene->getHighestLayer(); ++l) {
      for (const auto& object : scene->getLayerEntry(l).objects) {
        for (const auto& effect : object->chain) {
          for (Effect::EffectItem* item : effect->items) {
            bool dropped = false;
            if (auto* sceneItem = dynamic_cast<Effect::EffectItemScene*>(item)) {
              if (sceneItem->value == id) {
                sceneItem->value = 0;
                dropped = true;
              }
            } else if (auto* media = dynamic_cast<Effect::EffectItemMediaFile*>(item)) {
              if (media->scene == id) {
                media->scene = -1;
                // The frame count goes together with the scene, so the item does not keep a length
                // without a source.
                media->frames = 0;
                dropped = true;
              }
            } else if (auto* mask = dynamic_cast<Effect::EffectItemMaskSelect*>(item)) {
              if (mask->scene == id) {
                mask->scene = -1;
                dropped = true;
              }
            }
            if (dropped)
              System::Log::warnWide("Edit::EditService::deleteScene",
                                    L"scene item refers to a deleted scene. [%ls](%ls) scene=%d scene.item=%d",
                                    effect->displayName, item->name.c_str(), scene->id, id);
          }
        }
      }
    }
  }
}

// Shared by createScene and settingScene to fill the dialog. withName is left at its default here,
// where createProject turns it off.
EditDialogs::SceneValues sceneValues(const std::wstring& name, int width, int height, int rate, int scale,
                                     int audioRate, const std::array<float, 4>& background)
{
  EditDialogs::SceneValues values;
  values.name = name;
  values.width = width;
  values.height = height;
  values.rate = rate;
  values.scale = scale;
  values.audioRate = audioRate;
  values.background = background;
  return values;
}

} // namespace

// The section stays open until the end of its scope. Its fields are filled in after it is opened,
// so they have to be set before the scope is left.
void EditService::updateScene(int id)
{
  UpdateSection section(*this);
  section.notifyScene = true;
  section.sceneId = id;
  setCurrentScene(id);
  logCurrentScene();
}

bool EditService::createSceneLikeCurrent(int targetId)
{
  const Scene& current = *currentScene_;
  // The new id serves only for the default name here; createScene asks for the id again once its
  // dialog is accepted.
  return createScene(Scene::makeDefaultName(project_.getNewSceneId()), current.width, current.height, current.videoRate,
                     current.videoScale, current.audioRate, current.background, targetId);
}

// The dialog runs before the id is taken and the section opened, so a cancel returns false with
// the project untouched.
bool EditService::createScene(const std::wstring& name, int width, int height, int rate, int scale, int audioRate,
                              const std::array<float, 4>& background, int targetId)
{
  EditDialogs::SceneValues values = sceneValues(name, width, height, rate, scale, audioRate, background);
  if (!EditDialogs::showSceneDialog(L"シーンを作成", values))
    return false;
  const int id = project_.getNewSceneId();
  UpdateSection section(*this);
  section.notifyScene = true;
  section.sceneId = id;
  setCurrentScene(id);
  // Taken only after setCurrentScene: a reference bound earlier would be to the scene shown
  // before, and the new settings would overwrite that one.
  Scene& scene = *currentScene_;
  scene.name = values.name;
  scene.width = values.width;
  scene.height = values.height;
  scene.videoRate = values.rate;
  scene.videoScale = values.scale;
  scene.audioRate = values.audioRate;
  scene.background = values.background;
  project_.moveSceneOrderBefore(currentScene_, project_.findScene(targetId));
  System::Log::infoWide("Edit::EditService::createScene", L"set current scnene (create) [%ls](%d)", scene.name.c_str(),
                        id);
  return true;
}

// The copy is placed directly after its source, and the current scene stays the one shown. An
// unknown id or a cancelled name changes nothing.
void EditService::duplicateScene(int id)
{
  const auto source = project_.findScene(id);
  if (!source)
    return;
  std::wstring name;
  if (!EditDialogs::showInputString(L"シーンを複製", name))
    return;
  UpdateSection section(*this);
  section.notifyScene = true;
  section.sceneId = currentScene_->id;
  const auto copy = project_.getOrCreateScene(project_.getNewSceneId());
  const int order = source->displayOrder;
  // Makes room behind the source: with orders 1, 2, 3 and the source at 1, the others become 3 and
  // 4 and the copy gets 2. Scene 0 is not shifted.
  for (const auto& [sceneId, scene] : project_.scenes)
    if (sceneId != 0 && scene->displayOrder > order)
      scene->displayOrder += 1;
  // Set after the loop, which also visits the copy and could have shifted it.
  copy->displayOrder = order + 1;
  copy->name = name;
  copy->copyFrom(*source);
  System::Log::infoWide("Edit::EditService::duplicateScene", L"duplicate scnene [%ls]", copy->name.c_str());
}

// Scene 0 cannot be deleted. For another scene the order is: move the view away if it is the
// current one, empty the clipboard if it holds it, delete it, then clear the items that chose it.
void EditService::deleteScene(int id)
{
  if (id == 0)
    return;
  const auto scene = project_.findScene(id);
  if (!scene)
    return;
  const bool current = id == currentScene_->id;
  // Asked for the scene that goes, whichever scene is shown.
  if (hasObjects(*scene) && !Dialog::showConfirm(current ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？"))
    return;
  System::Log::info("Edit::EditService::deleteScene", "delete scnene (%d)", id);
  UpdateSection section(*this);
  section.notifyScene = true;
  // The view moves before the deletion, so that currentScene_ does not stay on a scene the project
  // has dropped.
  if (current) {
    const auto list = project_.getSceneList();
    size_t index = 0;
    while (index < list.size() && list[index] != scene)
      ++index;
    // Prefers the following scene and falls back to the one before: of three scenes, deleting the
    // second shows the third, deleting the third shows the second. The fallback needs another
    // scene in the list.
    const auto& next = index + 1 < list.size() ? list[index + 1] : list[index - 1];
    section.sceneId = next->id;
    setCurrentScene(next->id);
    logCurrentScene();
  } else {
    section.sceneId = currentScene_->id;
  }
  // The clipboard shares the scene itself, so without this it would hold on to one the project no
  // longer has.
  if (project_.sceneClipboard && project_.sceneClipboard->id == id)
    project_.sceneClipboard.reset();
  project_.deleteScene(id);
  // Comes after the deletion, so the walk covers the scenes that remain.
  dropSceneReferences(project_, id);
}

// Stores a shared pointer, not a copy; the content is duplicated in pasteScene.
void EditService::copyScene(int id)
{
  const auto scene = project_.findScene(id);
  if (!scene)
    return;
  System::Log::info("Edit::EditService::copyScene", "copy scnene (%d)", id);
  project_.sceneClipboard = scene;
}

// Each paste makes a scene with a new id but the source's name, so names can repeat. The pasted
// scene is placed relative to targetId and becomes the current one.
void EditService::pasteScene(int targetId)
{
  const auto source = project_.getClipboardScene();
  if (!source)
    return;
  const int id = project_.getNewSceneId();
  UpdateSection section(*this);
  const auto scene = project_.getOrCreateScene(id);
  scene->name = source->name;
  scene->copyFrom(*source);
  project_.moveSceneOrderBefore(scene, project_.findScene(targetId));
  section.notifyScene = true;
  section.sceneId = id;
  setCurrentScene(id);
  logCurrentScene();
  System::Log::infoWide("Edit::EditService::pasteScene", L"paste scnene [%ls](%d)", scene->name.c_str(), id);
}

void EditService::renameScene(int id)
{
  const auto scene = project_.findScene(id);
  if (!scene)
    return;
  std::wstring name = scene->name;
  if (!EditDialogs::showInputString(L"シーン名を変更", name))
    return;
  UpdateSection section(*this);
  section.notifyScene = true;
  // The view does not switch, so the section names the current scene even when another one is
  // renamed.
  section.sceneId = currentScene_->id;
  scene->name = name;
  System::Log::infoWide("Edit::EditService::renameScene", L"update scnene name [%ls](%d)", name.c_str(), id);
}

// The dialog starts from the caller's values, not from the scene's own, so a caller can propose
// settings. The scene takes them only when the dialog is accepted.
void EditService::settingScene(int id, const std::wstring& name, const VideoBlock& video, int audioRate)
{
  const auto scene = project_.findScene(id);
  if (!scene)
    return;
  EditDialogs::SceneValues values =
      sceneValues(name, video.width, video.height, video.rate, video.scale, audioRate, video.background);
  if (!EditDialogs::showSceneDialog(L"シーンの設定", values))
    return;
  UpdateSection section(*this);
  section.notifyScene = true;
  section.sceneId = currentScene_->id;
  scene->name = values.name;
  scene->videoRate = values.rate;
  scene->videoScale = values.scale;
  scene->width = values.width;
  scene->height = values.height;
  scene->background = values.background;
  scene->audioRate = values.audioRate;
  System::Log::infoWide("Edit::EditService::settingScene", L"update scnene setting [%ls](%d)", values.name.c_str(), id);
}

// The scene has to exist before the file can be read into it, so a failed read must take it out
// again. The current scene switches only after a successful load.
bool EditService::loadScene(const std::wstring& path, int targetId)
{
  const int id = project_.getNewSceneId();
  UpdateSection section(*this);
  const auto scene = project_.getOrCreateScene(id);
  try {
    project_.loadSceneFile(System::FileName::toExpandedPath(path), *scene);
    project_.moveSceneOrderBefore(scene, project_.findScene(targetId));
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::loadScene", "%s", e.what());
    // Removes the scene that may be partly filled. The view has not moved yet, so it needs no
    // restoring.
    project_.deleteScene(id);
    Dialog::postError(L"%ls", L"シーンの読み込みに失敗しました");
    return false;
  }
  section.notifyScene = true;
  section.sceneId = id;
  setCurrentScene(id);
  logCurrentScene();
  System::Log::infoWide("Edit::EditService::loadScene", L"load scene [%ls](%d)", scene->name.c_str(), id);
  return true;
}

// False covers an unknown id, a cancelled dialog and a failed write. No update section is opened,
// as the project itself is not changed.
bool EditService::saveScene(int id)
{
  const auto scene = project_.findScene(id);
  if (!scene)
    return false;
  // The scene's name only suggests the file name: a separator in it would pick another folder.
  std::wstring name = scene->name;
  // A scene named "a/b" is offered as "a_b.scene"; the scene keeps its own name.
  for (wchar_t& c : name)
    if (c == L'/')
      c = L'_';
  std::wstring path = System::FileName::toExpandedPath(name + L".scene");
  if (!EditDialogs::showSaveFile(path, EditDialogs::sceneFilter()))
    return false;
  try {
    project_.saveSceneFile(System::FileName::toExpandedPath(path), *scene);
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::saveScene", "%s", e.what());
    Dialog::postError(L"%ls", L"シーンの保存に失敗しました");
    return false;
  }
  System::Log::infoWide("Edit::EditService::saveScene", L"save scene [%ls](%d)", scene->name.c_str(), id);
  return true;
}

// Fits the current scene to a video file. All checks and the opening of the file come before the
// section, so an unsuitable path causes no update.
void EditService::updateSceneSetting(const std::wstring& path)
{
  Effect::EffectService* effects = Effect::EffectService::Get();
  Plugin::InputService* inputs = Plugin::InputService::Get();
  if (!effects || !inputs || !currentScene_ || effects->getInputEffectName(path) != L"動画ファイル")
    return;
  const auto file = inputs->getMediaFile(System::FileName::toExpandedPath(path));
  if (!file)
    return;
  Scene& scene = *currentScene_;
  int rate = scene.videoRate, scale = scene.videoScale, width = scene.width, height = scene.height;
  int audioRate = scene.audioRate;
  // Only values a scene can hold are taken; a file with odd headers keeps the scene's own.
  if (file->hasVideo()) {
    // Rate and scale are taken as a pair or not at all: a rate of 30000 with a scale of 0 leaves
    // both old values, since mixing them would give a wrong frame rate. The INT_MAX tests come
    // before the casts to int.
    if (file->rate > 0 && file->scale > 0 && file->rate <= INT_MAX && file->scale <= INT_MAX) {
      rate = static_cast<int>(file->rate);
      scale = static_cast<int>(file->scale);
    }
    if (file->width > 0 && file->height > 0 && file->width <= kMaxImageSize && file->height <= kMaxImageSize) {
      width = file->width;
      height = file->height;
    }
  }
  // Judged apart from the video values, so a file whose picture size is refused can still set the
  // audio rate.
  if (file->hasAudio() && file->audioSampleRate > 0 && file->audioSampleRate <= kMaxAudioRate)
    audioRate = file->audioSampleRate;
  UpdateSection section(*this);
  section.notifyScene = true;
  section.sceneId = project_.currentSceneId;
  scene.videoRate = rate;
  scene.videoScale = scale;
  scene.width = width;
  scene.height = height;
  scene.audioRate = audioRate;
  System::Log::infoWide("Edit::EditService::updateSceneSetting", L"update scnene setting");
}

// Follows loadScene, including the removal of the scene on failure, but takes no target and does
// not move the new scene in the order.
bool EditService::createSceneFromSvo(const std::wstring& path)
{
  UpdateSection section(*this);
  const int id = project_.getNewSceneId();
  const auto scene = project_.getOrCreateScene(id);
  try {
    ProjectConvert::loadSceneFromSvo(*scene, System::FileName::toExpandedPath(path));
  } catch (const std::exception& e) {
    System::Log::error("Edit::EditService::createSceneFromSvo", "%s", e.what());
    project_.deleteScene(id);
    Dialog::postError(L"%ls", L"シーンの読み込みに失敗しました");
    return false;
  }
  section.notifyScene = true;
  section.sceneId = id;
  setCurrentScene(id);
  logCurrentScene();
  return true;
}

// An unknown id gives an empty string, which a caller cannot tell from a scene with an empty name.
std::wstring EditService::getSceneName(int id) const
{
  const auto scene = project_.findScene(id);
  return scene ? scene->name : std::wstring();
}

// Keeps the order of the list and shares the scenes with it. Each entry is dereferenced for the
// predicate, so the list must hold no null.
std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& list,
                                                    const std::function<bool(const Scene&)>& predicate)
{
  std::vector<std::shared_ptr<Scene>> out;
  for (const auto& scene : list)
    if (predicate(*scene))
      out.push_back(scene);
  return out;
}

// Does nothing until a copier is set. The format is passed through unchecked, so its meaning is up
// to the copier.
void EditService::copyFrameImage(int format)
{
  if (frameImageCopier && currentScene_)
    frameImageCopier(currentScene_, currentScene_->cursorFrame, format);
}

} // namespace Edit
