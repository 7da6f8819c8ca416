/*
 * Builds the editing menu and holds the logic of its cursor, range and focus entries. The code
 * here reads the current scene to work out a frame, a range or an object, then hands the result to
 * the edit service, which makes the change; object operations go to the edit commands instead.
 * Actions and the predicates that enable them fetch the scene or the targets when they run, so
 * they follow a change of scene without the menu being rebuilt. The range and focus methods do
 * nothing when there is no current scene.
 */
#include "Menu/EditMenu.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "Cache/CacheService.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandHost.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Plugin/InputService.h"
#include "Undo/UndoService.h"
#include "Window/Shortcut.h"

namespace Menu {

namespace {

// Empties every cache and closes the media files: the next frame reads its media again.
void discardCaches()
{
  // The section is declared at function level so that it stays open until the scripts are loaded
  // again and closes on return. It is optional because it can only be made from an edit service;
  // without one, the caches, files and scripts are still handled.
  std::optional<Edit::UpdateSection> section;
  if (Edit::EditService* edit = Edit::EditService::Get()) {
    section.emplace(*edit);
    section->refreshSettingValues = true;
    section->refreshColorSetting = true;
    section->refreshTextSetting = true;
    section->refreshTimeSetting = true;
    section->notifyObjectEdited = true;
  }
  if (Cache::CacheService* caches = Cache::CacheService::Get())
    caches->clearAll();
  // Closing the files also counts the media generation up, so objects read their media again.
  if (Plugin::InputService* input = Plugin::InputService::Get())
    input->closeAllFiles();
  // Registered scripts take their files' texts again (inside the section: no render runs them).
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    effects->loadScripts();
}

// Null when there is no edit service or no scene, so each caller tests the result first.
std::shared_ptr<Edit::Scene> currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene() : nullptr;
}

// No range is stored as -1 and -1. Frame 0 is a valid end, so 0 to 0 is a range and the tests must
// include 0.
bool rangeExists(const Edit::Scene& s) { return s.selectFirstFrame >= 0 && s.selectLastFrame >= 0; }

// The cursor, clamped by the edit service to 0..the scene's last frame.
void moveCursor(Edit::Scene&, long long frame)
{
  // The frame arrives as 64 bits and is brought into int range before the cast: one step past
  // INT_MAX stays at INT_MAX instead of turning negative.
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setCursorFrame(int(std::clamp<long long>(frame, INT_MIN, INT_MAX)));
}

void setFocus(Edit::Scene&, const std::shared_ptr<Edit::Object>& object)
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setFocusObject(object);
}

void setRange(int start, int end)
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setFrameRange(start, end);
}

// Custom move by the setting's text; a text that does not match moves nothing.
void customMove(const std::wstring& text, int direction)
{
  // The direction is 1 for the forward entries and -1 for the backward ones, so one setting text
  // serves both.
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->parseFrameAmount(text, direction);
}

} // namespace

void EditMenu::setRangeStart()
{
  auto s = currentScene();
  if (!s)
    return;
  const int c = s->cursorFrame, last = s->getLastFrame();
  int start = c, end;
  // An existing end is kept only if it does not lie before the cursor. With the cursor at 50 and a
  // last frame of 100, a range of 10 to 80 becomes 50 to 80, while 10 to 30 becomes 50 to 100.
  if (rangeExists(*s) && s->selectLastFrame >= c) {
    end = s->selectLastFrame;
  } else {
    end = last;
    // A cursor past the last frame would give a start after the end, so the two are swapped:
    // cursor 120 and last frame 100 give 100 to 120.
    if (c > last) {
      start = last;
      end = c;
    }
  }
  setRange(start, end);
}

void EditMenu::setRangeEnd()
{
  auto s = currentScene();
  if (!s)
    return;
  const int c = s->cursorFrame;
  // The mirror of setRangeStart: with the cursor at 50, a range of 10 to 80 becomes 10 to 50,
  // while 60 to 80 starts after the cursor and becomes 0 to 50.
  const int start = rangeExists(*s) && s->selectFirstFrame <= c ? s->selectFirstFrame : 0;
  setRange(start, c);
}

// The pair -1 and -1 is what rangeExists takes as no range.
void EditMenu::clearRange() { setRange(-1, -1); }

void EditMenu::focusAtCursor()
{
  auto s = currentScene();
  if (!s)
    return;
  const int c = s->cursorFrame;
  const int h = s->getHighestLayer();
  const auto& focus = s->focusObject;
  int first = 0;
  // The search starts one layer below the focus only if the focused object covers the cursor, both
  // ends included. Otherwise it starts at layer 0. This is what makes repeated calls step through
  // the stacked objects.
  if (focus && focus->layerIndex >= 0 && focus->startFrame <= c && focus->endFrame >= c)
    first = focus->layerIndex + 1;
  std::shared_ptr<Edit::Object> found;
  // h is the index of the highest layer, so there are h + 1 layers to try. With h = 3 and the
  // focus on layer 2 the order is 3, 0, 1, 2. If h is -1 the loop does not run, and the remainder
  // by zero is never computed.
  for (int i = 0; i <= h && !found; ++i)
    found = s->getLayerEntry((first + i) % (h + 1)).findObjectAt(c);
  // The focused object's own layer is tried last, so finding the focus again means that no other
  // layer has an object here, and nothing changes. The focus is also kept when nothing is found.
  if (found && found != focus)
    setFocus(*s, found);
}

void EditMenu::focusNext()
{
  auto s = currentScene();
  if (!s || !s->focusObject)
    return;
  const auto focus = s->focusObject;
  // Takes the first object in the list that ends later than the focus, which is the nearest one
  // only because the layer's objects are in frame order. On the last object the loop finds
  // nothing, and focus and cursor stay.
  for (const auto& o : s->getLayerEntry(focus->layerIndex).objects)
    if (o->endFrame > focus->endFrame) {
      setFocus(*s, o);
      moveCursor(*s, o->startFrame);
      return;
    }
}

void EditMenu::focusPrevious()
{
  auto s = currentScene();
  if (!s || !s->focusObject)
    return;
  const auto focus = s->focusObject;
  const auto& objects = s->getLayerEntry(focus->layerIndex).objects;
  size_t i = 0;
  // Counts the objects that start before the focus, again relying on frame order. With starts at
  // 0, 30 and 60 and the focus at 60, i ends at 2 and objects[1], starting at 30, is chosen.
  while (i < objects.size() && objects[i]->startFrame < focus->startFrame)
    ++i;
  // Nothing starts before the focus, and objects[i - 1] would be out of bounds.
  if (i == 0)
    return;
  setFocus(*s, objects[i - 1]);
  moveCursor(*s, objects[i - 1]->startFrame);
}

void EditMenu::build()
{
  Window::WindowMenu& menu = top();
  using Window::kCtrl;
  using Window::kShift;
  // Turns a function from scene to frame into a menu action. The scene is fetched on each call, so
  // the frame is worked out from the cursor and range of that moment.
  auto cursorTo = [](auto frameOf) {
    return [frameOf] {
      if (auto s = currentScene())
        moveCursor(*s, frameOf(*s));
    };
  };

  Window::BaseMenu move(menu, L"移動");
  // The cast comes before the addition so that the sum is made in 64 bits; moveCursor then brings
  // it into range.
  addItem(move, L"次のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.cursorFrame + 1; }), 0x27);
  addItem(move, L"前のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.cursorFrame - 1; }), 0x25);
  addItem(move, L"次のセクションに移動", Edit::EditCommand::moveToNextSection, 0x28);
  addItem(move, L"前のセクションに移動", Edit::EditCommand::moveToPreviousSection, 0x26);
  addItem(move, L"先頭のフレームに移動", cursorTo([](Edit::Scene&) { return 0LL; }), 0x24);
  addItem(move, L"最後のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.getLastFrame(); }), 0x23);
  // Without a range this entry goes to frame 0 and the next one to the last frame, the same limits
  // that setRangeEnd and setRangeStart fall back on.
  addItem(move, L"選択開始フレームに移動",
          cursorTo([](Edit::Scene& s) { return rangeExists(s) ? (long long)s.selectFirstFrame : 0LL; }), 0);
  addItem(move, L"選択終了フレームに移動", cursorTo([](Edit::Scene& s) {
            return rangeExists(s) ? (long long)s.selectLastFrame : (long long)s.getLastFrame();
          }),
          0);
  move.insertSeparator();
  static const wchar_t* const kCustom[4][2] = {{L"カスタムフレーム次移動A", L"カスタムフレーム前移動A"},
                                               {L"カスタムフレーム次移動B", L"カスタムフレーム前移動B"},
                                               {L"カスタムフレーム次移動C", L"カスタムフレーム前移動C"},
                                               {L"カスタムフレーム次移動D", L"カスタムフレーム前移動D"}};
  // The index is captured, not the setting's text, so customMoveFrame reads the text when the
  // entry is used and an edited setting works at once. Only the first pair gets shortcut keys.
  for (int i = 0; i < 4; ++i) {
    addItem(
        move, kCustom[i][0], [i] { customMove(customMoveFrame(i), 1); }, i == 0 ? 0x22 : 0);
    addItem(
        move, kCustom[i][1], [i] { customMove(customMoveFrame(i), -1); }, i == 0 ? 0x21 : 0);
  }
  move.insertSeparator();
  addItem(move, L"指定時間に移動", Edit::EditCommand::moveToSpecifiedFrame, 0);

  // The object commands run through the edit commands.
  using Edit::EditCommand;
  auto targets = [] { return !EditCommand::getTargets().empty(); };
  auto range = [] {
    auto s = currentScene();
    return s && rangeExists(*s);
  };
  // Some target passes the test at the cursor frame.
  auto atCursor = [](bool (*test)(const Edit::Object&, int)) {
    // Only the test function is stored; the cursor frame is read whenever the entry's state is
    // asked for, so the entry follows the cursor.
    return [test] {
      auto s = currentScene();
      if (!s)
        return false;
      const int c = s->cursorFrame;
      return s->anyTargetObject([&](const Edit::Object& o) { return test(o, c); });
    };
  };
  // The counterpart of atCursor for the action: it passes the same cursor frame to the command
  // that the predicate tested.
  auto atCursorFrame = [](void (*command)(int)) {
    return [command] {
      if (auto s = currentScene())
        command(s->cursorFrame);
    };
  };
  addItem(
      menu, L"オブジェクトを切り取り", [] { EditCommand::cutObject(false); }, kCtrl | 'X', targets);
  addItem(menu, L"オブジェクトをコピー", EditCommand::copyObject, kCtrl | 'C', targets);
  // Pasting depends on the object clipboard and not on the targets, so it is available with
  // nothing selected.
  addItem(
      menu, L"オブジェクトを貼り付け", [] { EditCommand::pasteObject(); }, kCtrl | 'V',
      [] {
        Edit::EditService* edit = Edit::EditService::Get();
        return edit && !edit->getObjectClipboard().empty();
      });
  addItem(menu, L"オブジェクトを削除", EditCommand::deleteObject, 0x2E, targets);
  addItem(menu, L"オブジェクトを複製", EditCommand::duplicateObject, kCtrl | 'D', targets);
  addItem(menu, L"オブジェクトを分割", atCursorFrame(EditCommand::splitObject), 'S',
          atCursor(EditCommand::canSplitObjectAt));
  addItem(menu, L"オブジェクトを左側に詰める", EditCommand::removeObjectLeftGap, 0, targets);
  addItem(
      menu, L"オブジェクトを切り取りして詰める", [] { EditCommand::cutObject(true); }, kCtrl | kShift | 'X', targets);
  // Trimming needs both objects to work on and a range to cut them to, hence the two tests
  // together.
  addItem(menu, L"オブジェクトを切り出し", EditCommand::trimObject, kCtrl | 'T',
          [targets, range] { return targets() && range(); });
  addItem(menu, L"オブジェクトの長さを変更", EditCommand::changeObjectLength, 0, targets);
  addItem(menu, L"オブジェクトのテキストを編集", EditCommand::beginTextEdit, kCtrl | 'E', [] {
    const auto list = EditCommand::getTargets();
    const auto& hasTextItem = Edit::EditCommandHost::hooks().hasTextItem;
    // The order of the tests matters: the hook must be set before it is called, and list[0] exists
    // only once the size is known to be 1.
    return list.size() == 1 && hasTextItem && hasTextItem(*list[0]);
  });
  addItem(
      menu, L"選択範囲を切り取り", [] { EditCommand::cutSelectedFrameRange(false); }, 0, range);
  addItem(
      menu, L"選択範囲を切り取りして詰める", [] { EditCommand::cutSelectedFrameRange(true); }, kShift | 0x2E, range);
  // The cursor frame rendered once and put on the clipboard, without and with transparency.
  addItem(
      menu, L"クリップボードにイメージをコピー",
      [] {
        if (Edit::EditService* edit = Edit::EditService::Get())
          edit->copyFrameImage(88);
      },
      0);
  addItem(
      menu, L"クリップボードにイメージをコピー(背景透過)",
      [] {
        if (Edit::EditService* edit = Edit::EditService::Get())
          edit->copyFrameImage(87);
      },
      0);
  addItem(menu, L"オブジェクトの中間点を追加", atCursorFrame(EditCommand::createSection), 'P',
          atCursor(EditCommand::canCreateSectionAt));
  addItem(menu, L"オブジェクトの中間点を削除", atCursorFrame(EditCommand::deleteSection), 0,
          atCursor(EditCommand::canDeleteSectionAt));
  // The entries of groupMenuEntries() are used by position: 0 decides on grouping here, 1 on
  // ungrouping below.
  addItem(menu, L"オブジェクトのグループ化", EditCommand::setGroup, kCtrl | 'G',
          [] { return EditCommand::groupMenuEntries()[0].enabled; });
  addItem(menu, L"オブジェクトのグループ解除", EditCommand::clearGroup, kCtrl | kShift | 'G',
          [] { return EditCommand::groupMenuEntries()[1].enabled; });
  // Shows all targets when the first one's first effect is switched off, else hides them all.
  addItem(
      menu, L"オブジェクトの表示・非表示",
      [] {
        const auto list = EditCommand::getTargets();
        // The first effect of the first target is read below, so both lists must have an element.
        if (list.empty() || list[0]->chain.empty())
          return;
        // The first target decides for all: if its effect is disabled, true goes to every target,
        // including those already shown, so a mixed selection ends up in one state.
        EditCommand::setEnableObject(list, list[0]->chain[0]->disabled != 0);
      },
      0, targets);
  menu.insertSeparator();

  Window::BaseMenu rangeMenu(menu, L"フレーム範囲選択");
  addItem(rangeMenu, L"現在のフレームを選択開始フレームにする", setRangeStart, 0xDB);
  addItem(rangeMenu, L"現在のフレームを選択終了フレームにする", setRangeEnd, 0xDD);
  addItem(rangeMenu, L"フレーム範囲選択を解除", clearRange, 0, [] {
    auto s = currentScene();
    return s && rangeExists(*s);
  });
  addItem(menu, L"現在のフレームのオブジェクトを選択", focusAtCursor, 0x09);
  addItem(menu, L"次のオブジェクトを選択", focusNext, 0xBE);
  addItem(menu, L"前のオブジェクトを選択", focusPrevious, 0xBC);
  // Undo and redo ask the undo service both for the action and for whether there is a step to
  // take, so the entries are greyed while it does not exist.
  addItem(
      menu, L"元に戻す",
      [] {
        if (Undo::UndoService* undo = Undo::UndoService::Get())
          undo->undo();
      },
      kCtrl | 'Z', [] { return Undo::UndoService::Get() && Undo::UndoService::Get()->canUndo(); });
  addItem(
      menu, L"やり直し",
      [] {
        if (Undo::UndoService* undo = Undo::UndoService::Get())
          undo->redo();
      },
      kCtrl | kShift | 'Z', [] { return Undo::UndoService::Get() && Undo::UndoService::Get()->canRedo(); });
  addItem(menu, L"キャッシュを破棄", discardCaches, 0x74);
}

std::wstring EditMenu::customMoveFrame(int index)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return {};
  const std::wstring* texts[4] = {&edit->CustomMoveFrameA, &edit->CustomMoveFrameB, &edit->CustomMoveFrameC,
                                  &edit->CustomMoveFrameD};
  // An index outside 0 to 3 is brought to the nearest end: -1 gives the text of A and 7 that of D.
  // The table holds pointers, so only the chosen text is copied.
  return *texts[std::clamp(index, 0, 3)];
}

} // namespace Menu
