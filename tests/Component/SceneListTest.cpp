// The scene list on the offscreen main window.
#include <gtest/gtest.h>

#include "Component/SceneList/SceneListComponent.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Edit/Project.h"
#include "Edit/UpdateSection.h"
#include "TestSupport.h"
#include "TimelineSupport.h"

namespace {

// Gives the tests a shown scene list with three rows, scenes 0, 1 and 2 from the top, and scene 0
// current.
struct ListFixture : TimelineTest::MediaFixture {
  ListFixture()
  {
    // Scene 0 comes last so that the root scene is current when the tests begin. Each switch has
    // an update section of its own, closed before the next one opens.
    for (int id : {1, 2, 0}) {
      Edit::UpdateSection section(*edit);
      edit->setCurrentScene(id);
    }
    panel = &Component::SceneListComponent::createInstance();
    panel->procShow(true);
    s.layout();
    panel->updateList();
  }
  ~ListFixture() { Component::SceneListComponent::destroyInstance(); }
  Control::ListItemBase* row(int i) { return panel->list->items.at(i); }
  int sceneOf(int i) { return static_cast<Component::SceneButtonControl*>(row(i))->scene->id; }
  // Reads the row's rectangle at the time of the call, so points taken before a reorder still mean
  // the old places.
  QPoint centre(int i)
  {
    const Window::Rect& r = row(i)->control->full;
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  Component::SceneListComponent* panel = nullptr;
};

} // namespace

// Follows one drag through the rows, the project's scene order and the undo.
TEST(SceneList, DraggingARowReordersScenesAsOneUndoableEdit)
{
  ListFixture f;
  ASSERT_EQ(f.panel->list->items.size(), 3u);
  EXPECT_EQ(f.sceneOf(0), 0);
  EXPECT_EQ(f.sceneOf(1), 1);
  EXPECT_EQ(f.sceneOf(2), 2);
  // Eight pixels above the centre is the upper half of row 1, so scene 2 lands before scene 1 and
  // the order becomes 0, 2, 1.
  const QPoint from = f.centre(2), to = f.centre(1) - QPoint(0, 8);
  f.later();
  WindowTest::drag(f.win(), from.x(), from.y(), to.x(), to.y());
  EXPECT_EQ(f.sceneOf(1), 2);
  EXPECT_EQ(f.sceneOf(2), 1);
  EXPECT_EQ(f.edit->getProject().currentSceneId, 0); // a dragged row does not switch scenes
  // This is a copy of the order after the drag; the check after the undo has to ask the project
  // again.
  const auto list = f.edit->getProject().getSceneList();
  EXPECT_EQ(list[1]->id, 2);
  Undo::UndoService& undo = *Undo::UndoService::Get();
  ASSERT_TRUE(undo.canUndo());
  EXPECT_TRUE(undo.isModified());
  undo.undo();
  EXPECT_EQ(f.edit->getProject().getSceneList()[1]->id, 1);
  EXPECT_EQ(f.sceneOf(1), 1); // the list follows the scene notice of the undo
}

TEST(SceneList, TheRootSceneStaysFirstAndAClickSwitchesScenes)
{
  ListFixture f;
  // Ten pixels below the centre of row 1 would put the root scene after scene 1 if it could move.
  const QPoint root = f.centre(0), next = f.centre(1) + QPoint(0, 10);
  f.later();
  WindowTest::drag(f.win(), root.x(), root.y(), next.x(), next.y());
  EXPECT_EQ(f.sceneOf(0), 0);
  f.later();
  // Taken after the drag, so it is where row 2 lies now.
  const QPoint second = f.centre(2);
  WindowTest::press(f.win(), second.x(), second.y());
  WindowTest::release(f.win(), second.x(), second.y());
  EXPECT_EQ(f.edit->getProject().currentSceneId, 2);
  // below the last row a drop gives no place
  EXPECT_EQ(f.panel->sceneAt(f.row(2)->control->full.y + 200), -1);
  // Row 1 holds scene 1 here, so the result is the same whether read as a row or as a scene id.
  EXPECT_EQ(f.panel->sceneAt(f.centre(1).y()), 1);
}

TEST(SceneList, DroppedFilesBecomeScenesBeforeTheRowUnderThem)
{
  ListFixture f;
  const auto still = MediaTest::ffmpegFiles("-f lavfi -i color=c=red:size=64x48", {{"list-still.png", "-frames:v 1"}});
  const TestSupport::TempDir dir("tavrin2-scene-list");
  const std::filesystem::path text = dir / "notes.txt", other = dir / "notes.dat";
  TestSupport::writeFile(text, "words");
  TestSupport::writeFile(other, "not media");
  // The count before any drop, against which both the cancelled and the accepted drop are
  // measured.
  const size_t scenes = f.edit->getProject().getSceneList().size();
  const QPoint onRow1 = f.centre(1);
  // text files and files no input reads are refused as they are dragged in
  for (const std::filesystem::path& refused : {text, other})
    EXPECT_FALSE(WindowTest::drop(f.win(), onRow1.x(), onRow1.y(), {MediaTest::wide(refused)})) << refused;
  Dialog::DialogSeam dialogs;
  // The answer is queued before the drop because the dialog opens while the drop is handled.
  // Escape must leave the number of scenes unchanged.
  dialogs.push([](Dialog::DialogTemplate& d) { DialogTest::pressEscape(d); });
  WindowTest::drop(f.win(), onRow1.x(), onRow1.y(), {MediaTest::wide(still[0])});
  EXPECT_EQ(f.edit->getProject().getSceneList().size(), scenes);

  // a still: the scene dialog with its name and size, the new scene placed before scene 1
  std::wstring asked;
  dialogs.push([&](Dialog::DialogTemplate& d) {
    asked = d.title;
    DialogTest::submit(d);
  });
  EXPECT_TRUE(WindowTest::drop(f.win(), onRow1.x(), onRow1.y(), {MediaTest::wide(still[0])}));
  EXPECT_EQ(asked, L"シーンを作成");
  ASSERT_EQ(f.edit->getProject().getSceneList().size(), scenes + 1);
  // The accepted drop also makes the new scene current, which is how the test gets hold of it.
  const auto made = f.edit->getCurrentScene();
  EXPECT_EQ(made->name, still[0].stem().wstring());
  // 64 by 48 is the size the still was generated with, so the dialog took it from the picture.
  EXPECT_EQ(made->width, 64);
  EXPECT_EQ(made->height, 48);
  ASSERT_EQ(made->getLayerEntry(0).objects.size(), 1u);
  EXPECT_EQ(made->getLayerEntry(0).objects[0]->startFrame, 0);
  // The new scene takes row 1 and pushes scene 1 down to row 2.
  EXPECT_EQ(f.sceneOf(1), made->id);
  EXPECT_EQ(f.sceneOf(2), 1);
}
