/*
 * Checks how a project rewrites the file paths held by its effect items when the project file
 * itself has moved to another folder. Each test sets paths on real items, calls the repair with
 * the new and old project paths, and reads the items back. The answer seam supplies the reply to
 * the question and records how often it was asked.
 */
#include <gtest/gtest.h>

#include "Dialog/AnswerSeam.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "EditTestSupport.h"
#include "Effect/Item/EffectItem.h"
#include "System/File.h"
#include "TestSupport.h"

namespace {

// One stored path and its expected form after OK; after Cancel the expected form is the path
// before.
struct Item {
  const char* what;
  std::wstring before; // relative to the test folder when it starts with "Old" or "old"
  std::wstring after;  // after OK
};

} // namespace

TEST(PathRepair, OnlyTheMatchedFolderIsReplacedAfterOneQuestion)
{
  EditTest::Registry registry;
  TestSupport::TempDir dir("tavrin2-repair");
  const std::wstring root = System::File::fromNativePath(dir.path().string()) + L"/";
  // The only media file that exists on disk, so its item must keep the old path even though the
  // folder matches.
  TestSupport::writeFile(dir / "Old/still/here.png", "x");
  const std::vector<Item> items = {
      {"same case", L"Old/img/a.png", L"New/img/a.png"},
      {"other case: the folder as matched goes, the rest keeps its case", L"old/IMG/b.png", L"New/IMG/b.png"},
      {"a second occurrence inside the path stays", L"Old/sub/" + root + L"Old/c.png",
       L"New/sub/" + root + L"Old/c.png"},
      {"outside the folder", L"/media/y.wav", L"/media/y.wav"},
      {"the file is still there", L"Old/still/here.png", L"Old/still/here.png"},
  };
  // A leading slash marks a path that is already complete; the others are placed under the
  // temporary folder.
  auto absolute = [&](const std::wstring& p) { return p[0] == L'/' ? p : root + p; };
  for (const int answer : {Dialog::AnswerSeam::Ok, Dialog::AnswerSeam::Cancel}) {
    SCOPED_TRACE(answer);
    Edit::Project project;
    // Spread over two scenes: one question for the whole project.
    std::vector<Effect::EffectItem*> fileItems;
    for (size_t i = 0; i < items.size(); ++i) {
      auto scene = project.getOrCreateScene(static_cast<int>(i % 2));
      auto object = scene->createLayerObject(L"画像ファイル", static_cast<int>(i), 0, 9);
      fileItems.push_back(object->chain[0]->findItem(L"ファイル"));
      fileItems.back()->setFilePath(absolute(items[i].before));
      scene->updateLayers();
    }
    Dialog::AnswerSeam seam;
    seam.push(answer);
    // The new project path comes first, then the old one.
    project.updateEffectItemFilePath(root + L"New/p.tvp2", root + L"Old/p.tvp2");
    ASSERT_EQ(seam.calls().size(), 1u);
    EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Confirm);
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i].what);
      const std::wstring& expected = answer == Dialog::AnswerSeam::Ok ? items[i].after : items[i].before;
      EXPECT_EQ(*fileItems[i]->getFilePath(), absolute(expected));
    }
  }
}

TEST(PathRepair, NothingToRepairAsksNothing)
{
  EditTest::Registry registry;
  Edit::Project project;
  auto scene = project.getOrCreateScene(0);
  scene->createLayerObject(L"画像ファイル", 0, 0, 9)->chain[0]->findItem(L"ファイル")->setFilePath(L"/media/a.png");
  scene->updateLayers();
  Dialog::AnswerSeam seam;
  // The first call changes the folder, but the item lies outside /a/. The second changes only the
  // project's file name, so the folder is the same.
  project.updateEffectItemFilePath(L"/b/p.tvp2", L"/a/p.tvp2");
  project.updateEffectItemFilePath(L"/a/q.tvp2", L"/a/p.tvp2");
  EXPECT_TRUE(seam.calls().empty());
}
