/*
 * Checks how the edit service creates, copies, deletes, loads and saves scenes, and how it moves
 * the cursor and keeps the object selection. The scene tests build a small project, call the
 * service and compare scene ids, list order, the current scene and the texts shown to the user.
 * Where a call opens a dialog, the reply is queued beforehand, because the dialog is answered
 * while that call is still running. Listeners added to the shared events capture test locals by
 * reference, so they are removed before the test returns.
 */
#include <sys/stat.h>

#include <QFileDialog>
#include <QMenu>

#include "Component/SceneList/SceneMenu.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/SceneDialog.h"
#include "Edit/Object.h"
#include "Edit/UpdateSection.h"
#include "EditServiceFixture.h"
#include "Effect/Item/EffectItemInteger.h"
#include "LogCapture.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/WindowMouse.h"
#include "Window/WindowMouseService.h"

using Dialog::AnswerSeam;
using Edit::Scene;

class EditServiceSceneTest : public EditServiceFixture {
protected:
  // start() runs after the fixture's own setup, and TearDown mirrors it: stop() first, the base
  // class last.
  void SetUp() override
  {
    EditServiceFixture::SetUp();
    start();
  }
  void TearDown() override
  {
    stop();
    EditServiceFixture::TearDown();
  }

  // Scenes 1 .. count after the root, in this order; those listed in `filled` get an object.
  void makeScenes(int count, const std::vector<int>& filled = {})
  {
    // Starting from a cleared project makes the ids predictable: after makeScenes(3) the next new
    // scene gets id 4. An id in `filled` has to be one of the scenes just made (or the root),
    // since the lookup result is used without a null check.
    edit->clearProject();
    Edit::UpdateSection section(*edit);
    for (int id = 1; id <= count; ++id)
      edit->getProject().getOrCreateScene(id);
    for (int id : filled) {
      auto s = edit->getProject().findScene(id);
      s->createLayerObject(L"図形", 0, 0, 0);
      s->updateLayers();
    }
  }
  std::shared_ptr<Scene> find(int id) { return edit->getProject().findScene(id); }
  std::vector<int> order()
  {
    std::vector<int> ids;
    for (const auto& s : edit->getProject().getSceneList())
      ids.push_back(s->id);
    return ids;
  }
  // The scene dialog answered with its values as they stand, the name typed first.
  void answerSceneDialog(const std::wstring& name)
  {
    // The reply runs later, inside the service call that opens the dialog, so it holds its own
    // copy of the name. A reply serves one dialog; queue another for the next.
    dialogs.push([name](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], name);
      DialogTest::submit(d);
    });
  }
};

TEST_F(EditServiceSceneTest, DeleteSceneAsksForTheSceneThatGoesAndPicksTheNextCurrent)
{
  struct Case {
    const char* what;
    std::vector<int> filled;
    int current, target;
    int answer; // 0: no question expected
    std::wstring question;
    bool deleted;
    int currentAfter;
  };
  // The question depends on whether the scene to be deleted is the current one, and it appears
  // only if that scene has objects. Deleting current scene 3 of 0..3 falls back to 2, deleting
  // current scene 2 moves on to 3, and deleting a scene that is not current leaves the current one
  // alone.
  const std::vector<Case> cases = {
      {"current and last: the one before", {3}, 3, 3, AnswerSeam::Ok, L"現在のシーンを削除しますか？", true, 2},
      {"current in the middle: the one after", {2}, 2, 2, AnswerSeam::Ok, L"現在のシーンを削除しますか？", true, 3},
      {"another scene with objects, the current one empty",
       {2},
       1,
       2,
       AnswerSeam::Ok,
       L"シーンを削除しますか？",
       true,
       1},
      {"an empty scene while the current one has objects", {1}, 1, 2, 0, L"", true, 1},
      {"refused", {2}, 2, 2, AnswerSeam::Cancel, L"現在のシーンを削除しますか？", false, 2},
      {"the root scene", {}, 0, 0, 0, L"", false, 0},
      {"no such scene", {}, 1, 9, 0, L"", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeScenes(3, c.filled);
    edit->updateScene(c.current);
    // The whole list of shown texts is compared below, so nothing from the previous case may
    // remain.
    seam.clear();
    if (c.answer)
      seam.push(c.answer);
    edit->deleteScene(c.target);
    EXPECT_EQ(shownTexts(), c.question.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.question});
    // Scene 9 never existed, so its lookup is null even though nothing was deleted.
    EXPECT_EQ(find(c.target) == nullptr, c.deleted || c.target == 9);
    EXPECT_EQ(scene().id, c.currentAfter);
  }
}

TEST_F(EditServiceSceneTest, DeletedSceneIsNoLongerReferencedWhenItsIdComesBack)
{
  makeScenes(2);
  std::shared_ptr<Edit::Object> user;
  {
    Edit::UpdateSection section(*edit);
    user = scene().createLayerObject(L"シーン", 0, 0, 9);
    scene().updateLayers();
  }
  auto* item = static_cast<Effect::EffectItemScene*>(user->chain[0]->findItem(L"シーン"));
  // The object now shows scene 2 and the clipboard holds scene 2 as well: two references that the
  // deletion has to drop. The item falls back to 0, the root.
  item->value = 2;
  edit->copyScene(2);
  TestSupport::LogCapture log;
  edit->deleteScene(2);
  EXPECT_EQ(item->value, 0);
  bool logged = false;
  for (const auto& line : log.at("WARN"))
    logged = logged || line.text.find("deleted scene") != std::string::npos;
  EXPECT_TRUE(logged);
  // The next new scene takes id 2: nothing pastes or shows it in place of the deleted one.
  edit->pasteScene(-1);
  EXPECT_EQ(find(2), nullptr);
  answerSceneDialog(L"new");
  ASSERT_TRUE(edit->createSceneLikeCurrent(-1));
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(item->value, 0);
}

TEST_F(EditServiceSceneTest, DuplicateGoesRightAfterTheSourceAndStaysInTheBackground)
{
  makeScenes(3, {3});
  // Display order differs from id order here: the list reads 0, 1, 3, 2. The copy of scene 3
  // therefore takes order 3 and pushes scene 2 from 3 to 4, which a lookup by id alone would not
  // reveal.
  find(3)->displayOrder = 2;
  find(2)->displayOrder = 3;
  find(3)->name = L"three";
  dialogs.push([](Dialog::DialogTemplate& d) {
    ASSERT_EQ(d.items.size(), 1u);
    DialogTest::type(*d.items[0], L"copy");
    DialogTest::submit(d);
  });
  edit->duplicateScene(3);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"シーンを複製");
  ASSERT_EQ(order(), (std::vector<int>{0, 1, 3, 4, 2}));
  EXPECT_EQ(find(4)->displayOrder, 3);
  EXPECT_EQ(find(2)->displayOrder, 4);
  EXPECT_EQ(find(4)->name, L"copy");
  EXPECT_EQ(find(4)->getLayerEntry(0).objects.size(), 1u);
  EXPECT_EQ(scene().id, 0);

  // No reply is queued this time, so the dialog ends without being accepted and the list keeps its
  // five scenes.
  edit->duplicateScene(3); // cancelled: nothing
  EXPECT_EQ(order().size(), 5u);
}

TEST_F(EditServiceSceneTest, CreatePasteRenameAndSettings)
{
  makeScenes(1);
  // The root is current here, and the new scene takes its size from the current scene, not from
  // fixed defaults.
  scene().width = 640;
  scene().height = 480;
  answerSceneDialog(L"made");
  // With 1 passed, the new scene lands directly before scene 1 and becomes current. The paste
  // below does the same, giving 0, 2, 3, 1.
  ASSERT_TRUE(edit->createSceneLikeCurrent(1));
  EXPECT_EQ(dialogs.calls.back().title, L"シーンを作成");
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(scene().name, L"made");
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));

  // Paste copies the source as it is at paste time.
  edit->copyScene(1);
  find(1)->name = L"edited";
  find(1)->addObject(3, 0, 5);
  find(1)->updateLayers();
  edit->pasteScene(1);
  EXPECT_EQ(scene().id, 3);
  EXPECT_EQ(scene().name, L"edited");
  EXPECT_EQ(scene().getLayerEntry(3).objects.size(), 1u);
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 3, 1}));

  dialogs.push([](Dialog::DialogTemplate& d) {
    // The field opens with the present name, so accepting the dialog untouched would keep it.
    EXPECT_EQ(static_cast<Dialog::DialogItemText&>(*d.items[0]).edit()->text(), "edited");
    DialogTest::type(*d.items[0], L"renamed");
    DialogTest::submit(d);
  });
  edit->renameScene(1);
  EXPECT_EQ(find(1)->name, L"renamed");

  dialogs.push([](Dialog::DialogTemplate& d) {
    // Only the width is typed, so the height stays at the 480 passed in. The rate 29.97 is stored
    // as the exact fraction 30000/1001 (about 29.97003), not as a rounded decimal.
    auto* size = static_cast<Dialog::DialogItemImageSize*>(d.items[1].get());
    DialogTest::type(size->widthEdit, L"1280");
    DialogTest::type(*d.items[2], L"29.97");
    DialogTest::submit(d);
  });
  edit->settingScene(1, find(1)->name, {30, 1, 640, 480, {}}, 44100);
  EXPECT_EQ(find(1)->width, 1280);
  EXPECT_EQ(find(1)->height, 480);
  EXPECT_EQ(find(1)->videoRate, 30000);
  EXPECT_EQ(find(1)->videoScale, 1001);
  EXPECT_EQ(scene().id, 3); // settings change no current scene
}

TEST_F(EditServiceSceneTest, SceneFiles)
{
  TestSupport::TempDir dir("tavrin2-scenes");
  makeScenes(1, {1});
  find(1)->name = L"a/b";
  // The name only suggests the file: its separator does not pick a folder.
  dialogs.pushFilePath(wide(dir / "saved.scene"));
  ASSERT_TRUE(edit->saveScene(1));
  EXPECT_EQ(dialogs.fileCalls.back().fileName, L"a_b.scene");
  EXPECT_EQ(dialogs.fileCalls.back().selectedFilter, L"SceneFile (*.scene)");

  ASSERT_TRUE(edit->loadScene(wide(dir / "saved.scene"), 1));
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(scene().getLayerEntry(0).objects.size(), 1u);
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));

  // A width of zero makes the load fail as a whole: no scene 3 is left behind and the current
  // scene stays 2.
  TestSupport::writeFile(dir / "broken.scene", "[scene]\r\nvideo.width=0\r\n");
  EXPECT_FALSE(edit->loadScene(wide(dir / "broken.scene"), -1));
  EXPECT_EQ(scene().id, 2);
  EXPECT_EQ(find(3), nullptr);

  // Without write permission on the directory no new file can be created in it, which forces the
  // save to fail.
  chmod(dir.path().c_str(), 0555);
  {
    PermissionsEnforced enforced;
    dialogs.pushFile([&](QFileDialog& d) {
      d.selectFile(QString::fromStdWString(wide(dir / "denied.scene")));
      // accept() is a protected slot of QFileDialog, so it is called through the meta-object; the
      // direct connection runs it before the reply returns.
      QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    EXPECT_FALSE(edit->saveScene(1));
  }
  // Entries can be removed from a directory only while it is writable, so the permission is put
  // back.
  chmod(dir.path().c_str(), 0755);
  pump();
  EXPECT_EQ(shownTexts(),
            (std::vector<std::wstring>{L"シーンの読み込みに失敗しました", L"シーンの保存に失敗しました"}));
}

TEST_F(EditServiceSceneTest, SceneMenuEntries)
{
  makeScenes(1);
  auto entries = [](Window::PopupMenu& menu) {
    std::vector<std::pair<std::wstring, bool>> out;
    for (QAction* a : menu.menu->actions())
      out.push_back({a->isSeparator() ? L"-" : a->text().toStdWString(), a->isEnabled()});
    return out;
  };
  using Entries = std::vector<std::pair<std::wstring, bool>>;
  {
    Window::PopupMenu menu;
    // The root scene cannot be deleted, so its entry is disabled. Called with -1 the menu has nine
    // entries; the call with 1 below gives twelve, copy and paste among them.
    Component::appendSceneMenuItems(menu, *edit->getProject().findScene(0), -1);
    EXPECT_EQ(entries(menu), (Entries{{L"シーンを新規作成", true},
                                      {L"シーンを削除", false},
                                      {L"シーンを複製", true},
                                      {L"-", true},
                                      {L"シーン名を変更", true},
                                      {L"シーンの設定", true},
                                      {L"-", true},
                                      {L"シーンをファイルから作成", true},
                                      {L"シーンをファイルに保存", true}}));
  }
  Window::PopupMenu menu;
  Component::appendSceneMenuItems(menu, *find(1), 1);
  const auto list = entries(menu);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[4], (std::pair<std::wstring, bool>{L"コピー", true}));
  EXPECT_EQ(list[5], (std::pair<std::wstring, bool>{L"貼り付け", false}));
  // The action's data holds the command number that runCommand expects. Paste is listed as
  // disabled because nothing had been copied when the menu was built; after the copy its command
  // creates scene 2.
  menu.runCommand(menu.menu->actions()[4]->data().toInt());
  EXPECT_EQ(edit->getProject().getClipboardScene(), find(1));
  menu.runCommand(menu.menu->actions()[5]->data().toInt());
  EXPECT_EQ(scene().id, 2);
}

TEST_F(EditServiceSceneTest, CursorLayerAndFrameAreClampedAndAnnounced)
{
  int layerCalls = 0, frameCalls = 0, focusCalls = 0;
  std::vector<int> frames;
  // The address of this local identifies the listeners, so one removeListener call takes all three
  // away.
  const int owner = 0;
  events->cursorLayer.add(&owner, [&](int) { ++layerCalls; });
  events->cursorFrame.add(&owner, [&](int f) {
    ++frameCalls;
    frames.push_back(f);
  });
  events->focusObject.add(&owner, [&](const std::shared_ptr<Edit::Object>&) { ++focusCalls; });
  // Layer 2 is the highest, so 10 is clamped to 2 and -5 to 0. Repeating 10 changes nothing,
  // returns false and is not announced, hence two calls for three attempts.
  scene().ensureLayer(2);
  const auto a = scene().addObject(0, 0, 9);
  const auto b = scene().addObject(0, 10, 19);
  scene().updateLayers();

  EXPECT_TRUE(edit->setCursorLayer(10));
  EXPECT_EQ(scene().cursorLayer, 2);
  EXPECT_FALSE(edit->setCursorLayer(10));
  EXPECT_TRUE(edit->setCursorLayer(-5));
  EXPECT_EQ(scene().cursorLayer, 0);
  EXPECT_EQ(layerCalls, 2);

  // Frames are clamped to 0..19, the end of the last object. Unlike the layer, a repeated frame is
  // announced again.
  edit->setCursorFrame(-1);
  edit->setCursorFrame(500);
  edit->setCursorFrame(500);
  EXPECT_EQ(frames, (std::vector<int>{0, 19, 19}));

  edit->setFocusObject(a);
  edit->setFocusObject(a);
  EXPECT_EQ(focusCalls, 1);
  // Frame 15 lies in b, yet the focus stays on a until following is switched on; then moving to 12
  // picks b.
  edit->setCursorFrame(15); // not following
  EXPECT_EQ(scene().focusObject, a);
  edit->MoveFrameFollowFocusObject = 1;
  edit->setCursorFrame(12);
  EXPECT_EQ(scene().focusObject, b);
  EXPECT_EQ(focusCalls, 2);
  events->removeListener(&owner);
}

TEST_F(EditServiceSceneTest, CustomFrameAmounts)
{
  struct Case {
    const wchar_t* text;
    int rate, scale, direction;
    int expected; // from frame 100
  };
  // A trailing f means frames, a bare number means seconds: 1 at 30/1 adds 30, and 0.5 at
  // 30000/1001 is 14.985, rounded to 15. Fractional frames, a missing number, a negative amount
  // and values too large for a frame number leave the cursor at 100. Going back 200 stops at 0.
  const std::vector<Case> cases = {
      {L"5f", 30, 1, 1, 105},           {L"5f", 30, 1, -1, 95},           {L"1", 30, 1, 1, 130},
      {L"0.5", 30000, 1001, 1, 115},    {L"1.5f", 30, 1, 1, 100},         {L"f", 30, 1, 1, 100},
      {L"-5f", 30, 1, 1, 100},          {L"99999999999f", 30, 1, 1, 100}, {L"3000000000f", 30, 1, 1, 100},
      {L"99999999999", 30, 1, -1, 100}, {L"200f", 30, 1, -1, 0},
  };
  // The long object keeps the end of the scene from clamping the forward moves.
  scene().addObject(0, 0, 1000000);
  scene().updateLayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << System::wideToUtf8(c.text) << " " << c.direction);
    scene().videoRate = c.rate;
    scene().videoScale = c.scale;
    scene().cursorFrame = 100;
    edit->parseFrameAmount(c.text, c.direction);
    EXPECT_EQ(scene().cursorFrame, c.expected);
  }
}

namespace {
// The base gets a pointer to the object's own rectangle, so both live equally long.
struct Control : Window::WindowMouse {
  Control() : Window::WindowMouse(nullptr, &area, 0) {}
  Window::Rect area;
};
} // namespace

TEST_F(EditServiceSceneTest, SelectionAndItsHolder)
{
  int notified = 0;
  const int owner = 0;
  events->selectionChanged.add(&owner, [&] { ++notified; });
  const auto free = scene().addObject(0, 0, 9);
  const auto locked = scene().addObject(1, 0, 9);
  scene().updateLayers();
  scene().findLayerEntry(1)->settings()->lock = true;

  // For an object on a locked layer the call still returns true and notifies once, but nothing
  // enters the selection.
  EXPECT_TRUE(edit->selectObject(locked, true));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(scene().selection.empty());
  edit->clearSelection(true); // empty: no notification
  EXPECT_EQ(notified, 1);

  Window::WindowMouseService::acquire();
  auto& mouse = *Window::WindowMouseService::Get();
  bool ctrl = false;
  mouse.isKeyDown = [&](int vk) { return vk == 17 && ctrl; };
  {
    // The mouse service keeps pointers to this control, so they are reset, and the control goes
    // out of scope, before the service is released.
    Control control;
    edit->selectObjectOrGroup(&control, free, false);
    EXPECT_EQ(scene().selection.objects, std::vector<std::shared_ptr<Edit::Object>>{free});
    EXPECT_EQ(mouse.keyHoldObject, &control);
    EXPECT_EQ(mouse.keyHoldKey, 17);
    EXPECT_FALSE(edit->selectObject(free, true)); // already selected

    // The selection survives while Ctrl is down, and also while a control has the keyboard focus.
    // Only with neither does the call clear it, reset the object's own flag and notify once.
    ctrl = true;
    edit->clearSelectionUnlessAdditive(&control);
    EXPECT_FALSE(scene().selection.empty());
    ctrl = false;
    mouse.keyHoldObject = nullptr;
    mouse.focusObject = &control; // an input holds the keyboard focus
    edit->clearSelectionUnlessAdditive(&control);
    EXPECT_FALSE(scene().selection.empty());
    EXPECT_EQ(mouse.keyHoldKey, 0x10000);
    mouse.focusObject = nullptr;
    mouse.keyHoldObject = nullptr;
    const int before = notified;
    edit->clearSelectionUnlessAdditive(&control);
    EXPECT_TRUE(scene().selection.empty());
    EXPECT_FALSE(free->selected);
    EXPECT_EQ(notified, before + 1);
  }
  Window::WindowMouseService::release();
  events->removeListener(&owner);
}
