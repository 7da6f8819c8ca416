// The context menu of the object area and files dropped on it.
#include <algorithm>

#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Menu/MenuDefineBase.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "Window/PopupMenu.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {

using Edit::EditCommand;

namespace {

// The "プラグイン" sub-menu of the general plug-ins' entries of one list; false (nothing added)
// when none registered.
bool insertPluginMenu(Window::BaseMenu& menu, Plugin::CommonPluginService::Menu kind)
{
  // Returns whether a sub-menu was added, so the caller knows if a separator is needed after it.
  // The test for an empty list comes before sub is constructed, so no sub-menu is built without
  // entries.
  Plugin::CommonPluginService* plugins = Plugin::CommonPluginService::Get();
  if (!plugins || plugins->getMenu(kind).empty())
    return false;
  Window::BaseMenu sub(menu, L"プラグイン");
  const auto& entries = plugins->getMenu(kind);
  for (std::size_t i = 0; i < entries.size(); ++i)
    sub.insertItem(entries[i].name, [kind, i] {
      // The service is looked up again when the entry is clicked instead of capturing the pointer
      // from above. The entry is identified by kind and by its position in the list at the time
      // the menu was built.
      if (Plugin::CommonPluginService* service = Plugin::CommonPluginService::Get())
        service->callMenu(kind, i);
    });
  return true;
}

} // namespace

// Turns an x position into the frame that the menu and drops act on: the frame under x, moved to a
// snap target when one is near enough, and not below 0. Without a scene it returns the plain
// frame.
int EditLayerObjectControl::menuFrame(int x) const
{
  const Edit::Scene* s = scene();
  int w = owner->frameAt(x);
  if (!s)
    return w;
  // The snap reach is 8 pixels expressed in frames, plus one because the test below is strict. At
  // zoom 10000, one pixel per frame, t is 9 and offsets up to 8 frames are accepted. The lower
  // bound of 1 avoids a division by zero.
  const int t = 80000 / std::max(s->zoom.value(), 1) + 1;
  int best = t;
  if (findSnapTarget(w, best) && std::abs(best) < t)
    w = TimelineGeometry::clampInt(int64_t(w) + best);
  return std::max(w, 0);
}

// The click is applied to the selection or cursor layer first, and the menu is then built from the
// resulting state. Reading the selection before that would offer entries for what was selected
// earlier.
void EditLayerObjectControl::procContextMenu(int x, int y)
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  const bool ctrl = ctrlHeld();
  // With Ctrl held the hit test is skipped, so a click on an object counts as a click on the area
  // and leaves the selection as it is.
  const auto o = ctrl ? nullptr : hitTest(x, y);
  owner->ensureLayerEntries();
  // Pasting and inserting need an existing layer, so a click above or below the table goes to the
  // nearest one. With no layers at all the inner max keeps the upper bound at 0.
  const int B = std::clamp(owner->layerAt(y), 0, std::max(0, s->getLayerCount() - 1));
  int midPoint = -1;
  if (o) {
    edit->selectObjectOrGroup(this, o, edit->ClickLayerObjectSelectGroup != 0);
    midPoint = midPointAt(*o, x);
  } else if (edit->setCursorLayer(B)) {
    owner->redraw(false, true, false, false, -1);
  }
  const int w = menuFrame(x);
  // Splitting and adding a mid-point use Z, which is the cursor frame or the clicked frame
  // depending on the setting. Pasting and inserting use w in either case.
  const int Z = edit->AddSectionSplitByCursorFrame ? s->cursorFrame : w;
  showFrameMarker(w);
  const bool clipboard = !edit->getObjectClipboard().empty();
  const bool range = s->selectFirstFrame >= 0 && s->selectLastFrame >= 0;
  Window::PopupMenu menu;
  // An empty selection gets the menu of the area, anything else the menu of the objects. The
  // selection decides this and not the hit object, so a click beside the objects while some are
  // still selected opens the object menu.
  if (s->selection.empty()) {
    {
      Window::BaseMenu add(menu, L"オブジェクトを追加");
      Menu::MenuDefineBase::insertObjectMenu(add, B, w, 200);
    }
    {
      Window::BaseMenu filter(menu, L"フィルタ効果を追加");
      Menu::MenuDefineBase::insertObjectMenu(filter, B, w, 201);
    }
    menu.insertSeparator();
    menu.insertItem(L"貼り付け", [B, w] { EditCommand::pasteObject(B, w); }).setEnabled(clipboard);
    menu.insertItem(L"空のフレームを挿入", [w] { EditCommand::insertNullFrame(w); });
    menu.insertSeparator();
    menu.insertItem(L"選択範囲を切り取り", [] { EditCommand::cutSelectedFrameRange(false); }).setEnabled(range);
    menu.insertItem(L"選択範囲を切り取りして詰める", [] { EditCommand::cutSelectedFrameRange(true); })
        .setEnabled(range);
    menu.insertSeparator();
    {
      Window::BaseMenu select(menu, L"オブジェクト選択");
      // These entries can only be used when the menu was opened with Ctrl held.
      select.menu->setEnabled(ctrl);
      select.insertItem(L"全てのオブジェクトを選択", [this] { selectAll(); });
      select.insertItem(L"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectStartingFromCursor(); });
      select.insertItem(L"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectEndingBeforeCursor(); });
    }
    insertPluginMenu(menu, Plugin::CommonPluginService::Menu::Layer);
    menu.insertSeparator();
    owner->procMenu(menu);
  } else {
    const bool targets = !s->selection.empty() || (s->focusObject && s->focusObject->layerIndex >= 0);
    menu.insertItem(L"切り取り", [] { EditCommand::cutObject(false); }).setEnabled(targets);
    menu.insertItem(L"コピー", [] { EditCommand::copyObject(); }).setEnabled(targets);
    menu.insertItem(L"貼り付け", [B, w] { EditCommand::pasteObject(B, w); }).setEnabled(clipboard);
    menu.insertItem(L"削除", [] { EditCommand::deleteObject(); }).setEnabled(targets);
    menu.insertItem(L"複製", [] { EditCommand::duplicateObject(); }).setEnabled(targets);
    // For an object on frames 10 to 20 this holds for Z from 11 to 20. At 10 there would be no
    // frame of the object before the cut.
    const bool splittable =
        s->anyTargetObject([Z](const Edit::Object& t) { return t.startFrame < Z && Z <= t.endFrame; });
    menu.insertItem(L"分割", [Z] { EditCommand::splitObject(Z); }).setEnabled(splittable);
    menu.insertSeparator();
    menu.insertItem(L"左側に詰める", [] { EditCommand::removeObjectLeftGap(); }).setEnabled(targets);
    menu.insertItem(L"切り取りして詰める", [] { EditCommand::cutObject(true); }).setEnabled(targets);
    menu.insertItem(L"切り出し", [] { EditCommand::trimObject(); }).setEnabled(targets && range);
    menu.insertItem(L"長さを変更", [] { EditCommand::changeObjectLength(); }).setEnabled(targets);
    menu.insertSeparator();
    const bool separate = o && EditCommand::canSeparateAudioObject();
    if (separate)
      menu.insertItem(L"音声を分離", [] { EditCommand::separateAudioObject(); });
    // insertPluginMenu has to stay on the left of the ||. With separate first, short-circuiting
    // would skip the call and the plug-in entries would be missing whenever the audio entry is
    // present.
    if (insertPluginMenu(menu, Plugin::CommonPluginService::Menu::Object) || separate)
      menu.insertSeparator();
    if (s->selection.objects.size() > 1 && s->selection.controlObjectSelected) {
      menu.insertItem(L"対象レイヤー範囲を調整", [] { EditCommand::adjustLayerRange(); });
      menu.insertSeparator();
    }
    menu.insertItem(L"中間点を追加", [o, Z] { EditCommand::createSection(o, Z); })
        .setEnabled(o && o->canCreateSection(Z));
    // Mid-points are numbered from 1, so number 1 is sections[0] and the last one equals
    // sections.size(). midPoint stays -1 when no object was hit, which disables the entry.
    menu.insertItem(L"中間点を削除", [o, midPoint] { EditCommand::deleteSection(o, midPoint); })
        .setEnabled(o && midPoint >= 1 && midPoint <= int(o->sections.size()));
    menu.insertSeparator();
    EditCommand::appendGroupMenuItems(menu);
    menu.insertSeparator();
    menu.insertItem(L"エイリアスを作成", [] { EditCommand::saveObjectAlias(); }).setEnabled(targets);
  }
  // The marker is removed both by the callback and after show. popStrip clears strip.valid, so the
  // later call finds nothing to restore.
  menu.show([this] { removeFrameMarker(); });
  removeFrameMarker();
}

bool EditLayerObjectControl::procDragOver(int x, int, Window::DropRecord& record)
{
  // Only the first file decides whether the drag is accepted. The others are examined one by one
  // in procDrop.
  if (record.files.empty() || !EditCommand::acceptsDroppedFile(record.files.front()))
    return false;
  // procDrop computes its frame with the same menuFrame, so the marker stands where the object
  // will start, snapping included.
  showFrameMarker(menuFrame(x));
  Window::ToolTips::showAtCursor(L"レイヤーに追加", 0);
  return true;
}

bool EditLayerObjectControl::procDrop(int x, int y, Window::DropRecord& record)
{
  // Marker and tooltip go first, so they are also cleared on the paths below that refuse the drop.
  removeFrameMarker();
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
  Edit::Scene* s = scene();
  if (!s || !edit || record.files.empty())
    return false;
  // Only a single file dropped into an empty scene may change the scene's settings. A last frame
  // and highest layer of 0 could still mean an object at the very start, so the list of layer 0 is
  // checked as well.
  if (edit->AdjustSceneByDropFile && s->getLastFrame() < 1 && s->getHighestLayer() < 1 &&
      s->getLayerEntry(0).objects.empty() && record.files.size() == 1)
    edit->updateSceneSetting(record.files.front());
  const int w = menuFrame(x);
  const int layer = owner->layerAt(y);
  Effect::EffectService* effects = Effect::EffectService::Get();
  for (size_t i = 0; i < record.files.size(); ++i) {
    const std::wstring& file = record.files[i];
    // Files go on consecutive layers at the same frame: three files dropped on layer 5 land on 5,
    // 6 and 7. A file that is refused ends the loop, and the ones before it stay in the scene.
    const int64_t target = int64_t(layer) + int64_t(i);
    // layers past the last one are refused, not created
    if (target < 0 || target >= Edit::LayerObjectManager::kLayerLimit)
      return false;
    // Alias files bring their own object, so they skip both the input lookup and the audio
    // separation below.
    if (System::FileName::getExtension(file) == L"object") {
      EditCommand::loadObjectAlias(file, int(target), w);
      continue;
    }
    const std::wstring name = effects ? effects->getInputEffectName(file) : std::wstring();
    if (name.empty()) {
      // The failure text is only asked for when a lookup has really been made.
      Plugin::InputService::postUnsupported(file, effects ? Plugin::InputService::lastFailure() : std::wstring());
      return false;
    }
    EditCommand::createObject(name, int(target), w, EditCommand::applyDroppedFile(file));
    if (owner->setting.SeparateVideoAudio) {
      // The separation acts on the targets: the new (focused) object only once nothing else is
      // selected.
      if (!s->selection.empty())
        edit->clearSelection(true);
      if (EditCommand::canSeparateAudioObject())
        EditCommand::separateAudioObject();
    }
  }
  return true;
}

void EditLayerObjectControl::procDragLeave()
{
  removeFrameMarker();
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
}

} // namespace Component
