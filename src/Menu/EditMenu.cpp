#include "Menu/EditMenu.h"

#include <algorithm>
#include <climits>

#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "Undo/UndoService.h"
#include "Window/Shortcut.h"

namespace Menu {

namespace {

std::shared_ptr<Edit::Scene> currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene() : nullptr;
}

Event::EventService* events()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getEventService() : nullptr;
}

bool rangeExists(const Edit::Scene& s) { return s.selectFirstFrame >= 0 && s.selectLastFrame >= 0; }

// The cursor, clamped by the edit service to 0..the scene's last frame.
void moveCursor(Edit::Scene&, long long frame)
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setCursorFrame(int(std::clamp<long long>(frame, INT_MIN, INT_MAX)));
}

void setFocus(Edit::Scene&, const std::shared_ptr<Edit::Object>& object)
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setFocusObject(object);
}

void setRange(Edit::Scene& s, int start, int end)
{
  if (s.selectFirstFrame == start && s.selectLastFrame == end)
    return;
  s.selectFirstFrame = start;
  s.selectLastFrame = end;
  if (Event::EventService* e = events())
    e->selectRange.call(start, end);
}

// Custom move by the setting's text; a text that does not match moves nothing.
void customMove(const std::wstring& text, int direction)
{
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
  if (rangeExists(*s) && s->selectLastFrame >= c) {
    end = s->selectLastFrame;
  } else {
    end = last;
    if (c > last) {
      start = last;
      end = c;
    }
  }
  setRange(*s, start, end);
}

void EditMenu::setRangeEnd()
{
  auto s = currentScene();
  if (!s)
    return;
  const int c = s->cursorFrame;
  const int start = rangeExists(*s) && s->selectFirstFrame <= c ? s->selectFirstFrame : 0;
  setRange(*s, start, c);
}

void EditMenu::clearRange()
{
  if (auto s = currentScene())
    setRange(*s, -1, -1);
}

void EditMenu::focusAtCursor()
{
  auto s = currentScene();
  if (!s)
    return;
  const int c = s->cursorFrame;
  const int h = s->getHighestLayer();
  const auto& focus = s->focusObject;
  int first = 0;
  if (focus && focus->layerIndex >= 0 && focus->startFrame <= c && focus->endFrame >= c)
    first = focus->layerIndex + 1;
  std::shared_ptr<Edit::Object> found;
  for (int i = 0; i <= h && !found; ++i)
    found = s->getLayerEntry((first + i) % (h + 1)).findObjectAt(c);
  if (found && found != focus)
    setFocus(*s, found);
}

void EditMenu::focusNext()
{
  auto s = currentScene();
  if (!s || !s->focusObject)
    return;
  const auto focus = s->focusObject;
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
  while (i < objects.size() && objects[i]->startFrame < focus->startFrame)
    ++i;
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
  auto cursorTo = [](auto frameOf) {
    return [frameOf] {
      if (auto s = currentScene())
        moveCursor(*s, frameOf(*s));
    };
  };

  Window::BaseMenu move(menu, L"移動");
  addItem(move, L"次のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.cursorFrame + 1; }), 0x27);
  addItem(move, L"前のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.cursorFrame - 1; }), 0x25);
  addPending(move, L"次のセクションに移動", 0x28);
  addPending(move, L"前のセクションに移動", 0x26);
  addItem(move, L"先頭のフレームに移動", cursorTo([](Edit::Scene&) { return 0LL; }), 0x24);
  addItem(move, L"最後のフレームに移動", cursorTo([](Edit::Scene& s) { return (long long)s.getLastFrame(); }), 0x23);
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
  for (int i = 0; i < 4; ++i) {
    addItem(
        move, kCustom[i][0], [i] { customMove(customMoveFrame(i), 1); }, i == 0 ? 0x22 : 0);
    addItem(
        move, kCustom[i][1], [i] { customMove(customMoveFrame(i), -1); }, i == 0 ? 0x21 : 0);
  }
  move.insertSeparator();
  addPending(move, L"指定時間に移動", 0);

  // The object commands run through the edit commands.
  addPending(menu, L"オブジェクトを切り取り", kCtrl | 'X');
  addPending(menu, L"オブジェクトをコピー", kCtrl | 'C');
  addPending(menu, L"オブジェクトを貼り付け", kCtrl | 'V');
  addPending(menu, L"オブジェクトを削除", 0x2E);
  addPending(menu, L"オブジェクトを複製", kCtrl | 'D');
  addPending(menu, L"オブジェクトを分割", 'S');
  addPending(menu, L"オブジェクトを左側に詰める", 0);
  addPending(menu, L"オブジェクトを切り取りして詰める", kCtrl | kShift | 'X');
  addPending(menu, L"オブジェクトを切り出し", kCtrl | 'T');
  addPending(menu, L"オブジェクトの長さを変更", 0);
  addPending(menu, L"オブジェクトのテキストを編集", kCtrl | 'E');
  addPending(menu, L"選択範囲を切り取り", 0);
  addPending(menu, L"選択範囲を切り取りして詰める", kShift | 0x2E);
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
  addPending(menu, L"オブジェクトの中間点を追加", 'P');
  addPending(menu, L"オブジェクトの中間点を削除", 0);
  addPending(menu, L"オブジェクトのグループ化", kCtrl | 'G');
  addPending(menu, L"オブジェクトのグループ解除", kCtrl | kShift | 'G');
  addPending(menu, L"オブジェクトの表示・非表示", 0);
  menu.insertSeparator();

  Window::BaseMenu range(menu, L"フレーム範囲選択");
  addItem(range, L"現在のフレームを選択開始フレームにする", setRangeStart, 0xDB);
  addItem(range, L"現在のフレームを選択終了フレームにする", setRangeEnd, 0xDD);
  addItem(range, L"フレーム範囲選択を解除", clearRange, 0, [] {
    auto s = currentScene();
    return s && rangeExists(*s);
  });
  addItem(menu, L"現在のフレームのオブジェクトを選択", focusAtCursor, 0x09);
  addItem(menu, L"次のオブジェクトを選択", focusNext, 0xBE);
  addItem(menu, L"前のオブジェクトを選択", focusPrevious, 0xBC);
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
  addPending(menu, L"キャッシュを破棄", 0x74);
}

std::wstring EditMenu::customMoveFrame(int index)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return {};
  const std::wstring* texts[4] = {&edit->CustomMoveFrameA, &edit->CustomMoveFrameB, &edit->CustomMoveFrameC,
                                  &edit->CustomMoveFrameD};
  return *texts[std::clamp(index, 0, 3)];
}

} // namespace Menu
