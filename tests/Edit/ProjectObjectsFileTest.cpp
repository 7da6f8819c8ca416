/*
 * Checks how timeline objects, with their effects, sections and groups, are read from and written
 * to project and scene files. A faulty object does not make the load throw: it is left out, the
 * rest is kept, the load returns false and the user is told once. The tests start from one fixture
 * project, either as it stands or with a single edit, and the answer seam records the message that
 * would be shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Dialog/AnswerSeam.h"
#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "EditTestSupport.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Event/EventService.h"
#include "System/Text.h"
#include "TestSupport.h"

using namespace Edit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

using TestSupport::widePath;

// Each test gets a registry and a temporary folder of its own, and both last until the test ends.
struct ObjectFiles : ::testing::Test {
  EditTest::Registry registry;
  TestSupport::TempDir dir;
  const std::filesystem::path fixture = TestSupport::fixture("project/objects.tvp2");
};

// The display names in chain order, so one comparison checks both which effects are present and
// their sequence.
std::vector<std::wstring> names(const Object& o)
{
  std::vector<std::wstring> list;
  for (auto& e : o.chain)
    list.push_back(e->displayName);
  return list;
}

} // namespace

TEST_F(ObjectFiles, TheFixtureLoadsWithItsObjectsAndSavesToTheSameText)
{
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(fixture)));
  auto root = project.findScene(0);
  auto other = project.findScene(3);
  ASSERT_TRUE(root && other);
  ASSERT_EQ(root->getLayerEntry(0).objects.size(), 2u);
  auto a = root->getLayerEntry(0).objects[0];
  auto b = root->getLayerEntry(0).objects[1];
  auto sound = root->getLayerEntry(1).objects.at(0);
  auto c = other->getLayerEntry(0).objects.at(0);
  // The file gives scene frames, 10,30,55,99: the first and last are the object's range, and the
  // middle ones are stored from its start as 30 - 10 = 20 and 55 - 10 = 45.
  EXPECT_EQ(a->sections, (std::vector<int>{20, 45}));
  EXPECT_EQ(root->focusObject, a);
  EXPECT_FALSE(a->camera);
  EXPECT_TRUE(a->clipping);
  EXPECT_EQ(names(*a), (std::vector<std::wstring>{L"図形", L"標準描画", L"座標"}));
  EXPECT_EQ(a->chain[2]->disabled, 1);
  // The cast is unchecked and relies on this item being a number item.
  auto* x = static_cast<Effect::EffectItemNumber*>(a->chain[2]->findItem(L"X"));
  // Two boundaries make three sections and so four points: the start, each boundary and the end.
  // Index 3 is the value at the end.
  ASSERT_EQ(x->pointCount(), 4);
  EXPECT_EQ(x->valueAt(3), 150.0);
  EXPECT_EQ(a->chain[2]->findItem(L"Y")->hidden, 1);
  // Groups are one per number across the whole file.
  ASSERT_TRUE(a->group && b->group && c->group);
  // These two lie on different layers, and the next pair in different scenes, yet each pair shares
  // one group object.
  EXPECT_EQ(a->group, sound->group);
  EXPECT_EQ(b->group, c->group);
  EXPECT_NE(a->group, b->group);
  EXPECT_EQ(root->getHighestLayer(), 1);
  EXPECT_EQ(root->getLastFrame(), 150);

  project.saveProjectFile(widePath(dir / "again.tvp2"));
  EXPECT_EQ(readFile(dir / "again.tvp2"), readFile(fixture));
}

TEST_F(ObjectFiles, ASceneFileWritesItsScenesIdAndLoadsIntoAnyScene)
{
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(fixture)));
  const auto path = widePath(dir / "ending.scene");
  project.saveSceneFile(path, *project.findScene(3));
  const std::string text = readFile(dir / "ending.scene");
  // The layer and object sections of a scene file both name the scene they were saved from.
  EXPECT_NE(text.find("\r\n[layer.0]\r\nlayer=0\r\nscene=3\r\nhide=1\r\n[0]\r\nlayer=0\r\nscene=3\r\nframe=0,23\r\n"),
            std::string::npos);

  auto scene = project.getOrCreateScene(project.getNewSceneId());
  // The ids have to differ, or the test could not tell the scene passed in from the one named by
  // the keys.
  ASSERT_NE(scene->id, 3);
  ASSERT_TRUE(project.loadSceneFile(path, *scene));
  EXPECT_EQ(scene->name, L"エンディング");
  ASSERT_EQ(scene->getLayerEntry(0).objects.size(), 1u);
  EXPECT_EQ(names(*scene->getLayerEntry(0).objects[0]), (std::vector<std::wstring>{L"図形", L"標準描画"}));
  EXPECT_TRUE(scene->getLayerEntry(0).settings()->hide);
  EXPECT_EQ(project.findScene(3)->getLayerEntry(0).objects.size(), 1u) << "the scene of the keys is not touched";
}

TEST_F(ObjectFiles, GroupsAreNumberedInOrderOfAppearance)
{
  Project project;
  auto scene = project.getOrCreateScene(0);
  auto groupB = std::make_shared<Group>();
  auto groupA = std::make_shared<Group>();
  auto first = scene->createLayerObject(L"図形", 0, 0, 9);
  auto second = scene->createLayerObject(L"図形", 0, 20, 29);
  auto loose = scene->createLayerObject(L"図形", 1, 0, 9);
  // Numbers follow the objects as they are written, so the group of the first object becomes 1 and
  // the next new one 2; an object without a group writes no key.
  first->joinGroup(groupB);
  second->joinGroup(groupA);
  scene->updateLayers();
  project.saveProjectFile(widePath(dir / "g.tvp2"));
  const std::string text = readFile(dir / "g.tvp2");
  // Returns the text from a section's header up to the next one. For the last section the second
  // find returns npos, and the oversized length makes substr run to the end.
  auto section = [&](const std::string& name) {
    auto at = text.find("[" + name + "]\r\n");
    return text.substr(at, text.find("\r\n[", at + 1) - at);
  };
  EXPECT_NE(section("0").find("group=1"), std::string::npos);
  EXPECT_NE(section("1").find("group=2"), std::string::npos);
  EXPECT_EQ(section("2").find("group="), std::string::npos);
}

TEST_F(ObjectFiles, ABadObjectIsLeftOutAndReportedOnce)
{
  Event::EventService::acquire();
  Dialog::AnswerSeam seam;
  const std::string good = readFile(fixture);
  auto replace = [&](const std::string& from, const std::string& to) {
    return TestSupport::replaceOnce(good, from, to);
  };
  // Most cases spoil the second object on layer 0 and leave the first. A keptStart of -1 skips the
  // check of which one stayed; the overlap cases expect 10, the earlier object. Frame ranges
  // include their last frame, so 99..150 already meets 10..99. Renaming [1.0] to [1.9] leaves
  // object 1 without a first effect. Only the sound case spoils layer 1, so layer 0 keeps both
  // objects there.
  struct Case {
    const char* name;
    std::string text;
    size_t objectsLeft; // of the root's layer 0
    int keptStart = -1; // start of the object that stays, when it matters
    size_t layerOneLeft = 1;
  } cases[] = {
      {"frames backwards", replace("frame=120,150", "frame=150,120"), 1},
      {"one frame", replace("frame=120,150", "frame=120"), 1},
      {"frame garbage", replace("frame=120,150", "frame=120,x"), 1},
      {"boundary outside", replace("frame=10,30,55,99", "frame=10,30,120,99"), 1},
      {"unknown effect", replace("effect.name=図形\r\n図形の種類=四角形", "effect.name=幻\r\n図形の種類=四角形"), 1},
      {"no effect", replace("[1.0]", "[1.9]"), 1},
      {"negative layer", replace("[1]\r\nlayer=0", "[1]\r\nlayer=-2"), 1},
      {"huge layer", replace("[1]\r\nlayer=0", "[1]\r\nlayer=99999999"), 1},
      {"missing frame", replace("frame=120,150\r\n", ""), 1},
      // Objects on one layer never overlap: the later one is refused.
      {"overlaps the last frame before", replace("frame=120,150", "frame=99,150"), 1, 10},
      {"inside the one before", replace("frame=120,150", "frame=40,50"), 1, 10},
      {"around the one before", replace("frame=120,150", "frame=0,200"), 1, 10},
      {"video output after a sound input", replace("effect.name=音声再生", "effect.name=標準描画"), 2, -1, 0},
      // A second input replaces the first: a sound input after a figure and its video output.
      {"sound input replacing a video input",
       replace("[layer.0]\r\nlayer=1", "[1.2]\r\neffect.name=音声ファイル\r\n[layer.0]\r\nlayer=1"), 1, 10},
  };
  for (const auto& c : cases) {
    writeFile(dir / "bad.tvp2", c.text);
    // The seam is shared by all cases, so its record is emptied to count the messages of one load.
    seam.clear();
    Project project;
    EXPECT_FALSE(project.loadProjectFile(widePath(dir / "bad.tvp2"))) << c.name;
    // Runs what the load left in the Qt event queue before the messages are counted.
    QCoreApplication::processEvents();
    auto root = project.findScene(0);
    ASSERT_TRUE(root) << c.name;
    ASSERT_EQ(root->getLayerEntry(0).objects.size(), c.objectsLeft) << c.name;
    if (c.keptStart >= 0)
      EXPECT_EQ(root->getLayerEntry(0).objects[0]->startFrame, c.keptStart) << c.name;
    EXPECT_EQ(root->getLayerEntry(1).objects.size(), c.layerOneLeft) << c.name;
    // A layer number below zero yields the shared empty entry, and the object with the negative
    // layer must not have ended up in it.
    EXPECT_EQ(&root->getLayerEntry(-1), &LayerEntry::empty());
    EXPECT_TRUE(LayerEntry::empty().objects.empty());
    const auto calls = seam.calls();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].text, L"一部のオブジェクトの読み込みに失敗しました") << c.name;
    EXPECT_EQ(readFile(dir / "bad.tvp2"), c.text) << c.name;
  }
  Event::EventService::release();
}
