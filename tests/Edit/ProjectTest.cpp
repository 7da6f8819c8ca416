/*
 * Checks the project's table of scenes and the scenes themselves: creation by id, free ids,
 * display order, deletion, copying, and the texts made from a scene. A scene is made when its id
 * is first asked for, so the ids and orders expected later in a case depend on the calls before
 * them. The last two cases also change state outside their own objects, the tool tip presenter and
 * the loaded language, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"
#include "Translate/TranslateService.h"

using namespace Edit;

TEST(Project, ScenesByIdWithTheirDefaults)
{
  Project project;
  auto root = project.getOrCreateScene(0);
  EXPECT_EQ(root->name, L"Root");
  EXPECT_EQ(root->width, 1920);
  EXPECT_EQ(root->height, 1080);
  EXPECT_EQ(root->videoRate, 30);
  EXPECT_EQ(root->videoScale, 1);
  EXPECT_EQ(root->audioRate, 44100);
  EXPECT_EQ(root->zoom.value(), 10000);
  EXPECT_EQ(root->gridX, (std::vector<int>{16, -16}));
  EXPECT_EQ(root->cameraView.positionZ, -1024.0f);
  EXPECT_EQ(root->selectFirstFrame, -1);
  EXPECT_EQ(root->getLayerCount(), 1);
  EXPECT_EQ(root->displayOrder, 0);
  EXPECT_EQ(project.getOrCreateScene(0), root);

  // The new id is the lowest free one: 1 beside the root alone, then 2 once 0, 1 and 3 are taken.
  EXPECT_EQ(project.getNewSceneId(), 1);
  project.getOrCreateScene(1);
  project.getOrCreateScene(3);
  EXPECT_EQ(project.getNewSceneId(), 2);
  // Orders follow the sequence of creation, so the third scene gets 2 although its id is 3.
  // Looking up an unknown id gives null and makes no scene.
  EXPECT_EQ(project.findScene(3)->displayOrder, 2);
  EXPECT_EQ(project.findScene(12), nullptr);
  EXPECT_EQ(Scene::makeDefaultName(12), L"Scene12");

  // Neither the root nor the current scene can be deleted, so 0, 1 and 3 all remain; scene 1 is
  // neither and goes.
  project.currentSceneId = 3;
  project.deleteScene(0);
  project.deleteScene(3);
  EXPECT_EQ(project.scenes.size(), 3u);
  project.deleteScene(1);
  EXPECT_EQ(project.scenes.size(), 2u);
}

TEST(Project, DisplayOrder)
{
  Project project;
  auto root = project.getOrCreateScene(0);
  auto a = project.getOrCreateScene(1);
  auto b = project.getOrCreateScene(2);
  auto c = project.getOrCreateScene(3);
  // Reads the list afresh on each call, so a check sees the order left by the last move.
  auto ids = [&] {
    std::vector<int> list;
    for (auto& s : project.getSceneList())
      list.push_back(s->id);
    return list;
  };
  EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
  project.moveSceneOrderBefore(c, root); // before the root counts as directly after it
  EXPECT_EQ(ids(), (std::vector<int>{0, 3, 1, 2}));
  project.moveSceneOrderBefore(a, nullptr); // to the end
  EXPECT_EQ(ids(), (std::vector<int>{0, 3, 2, 1}));
  project.moveSceneOrderAfter(b, a);
  EXPECT_EQ(ids(), (std::vector<int>{0, 3, 1, 2}));
  // The root does not give up its place: asked to go before c, it still has order 0.
  project.moveSceneOrderBefore(root, c);
  EXPECT_EQ(root->displayOrder, 0);

  // Orders read from a file (5, 5 and 0 for the root) are renumbered 0, 1, 2.
  a->displayOrder = 5;
  b->displayOrder = 5;
  c->displayOrder = 9;
  // The equal orders of a and b become 1 and 2, a first, and the gap up to 9 closes to 3.
  project.renumberSceneOrders();
  EXPECT_EQ(root->displayOrder, 0);
  EXPECT_EQ(a->displayOrder, 1);
  EXPECT_EQ(b->displayOrder, 2);
  EXPECT_EQ(c->displayOrder, 3);
}

TEST(Project, ClipboardSceneFollowsTheTable)
{
  Project project;
  project.getOrCreateScene(0);
  auto scene = project.getOrCreateScene(1);
  project.sceneClipboard = scene;
  EXPECT_EQ(project.getClipboardScene(), scene);
  // The clipboard scene counts only while the table holds it; after the deletion the getter gives
  // null.
  project.deleteScene(1);
  EXPECT_EQ(project.getClipboardScene(), nullptr);
  project.clear();
  EXPECT_TRUE(project.scenes.empty());
  EXPECT_EQ(project.sceneClipboard, nullptr);
  EXPECT_EQ(project.currentSceneId, 0);
}

TEST(Scene, IntListsStopAtTheFirstBadPiece)
{
  EXPECT_EQ(Scene::parseIntList(L"16,-16"), (std::vector<int>{16, -16}));
  // The 4 is lost too, since nothing after the bad piece is read.
  EXPECT_EQ(Scene::parseIntList(L"1,2,x,4"), (std::vector<int>{1, 2}));
  EXPECT_EQ(Scene::parseIntList(L""), std::vector<int>{});
  EXPECT_EQ(Scene::formatIntList({16, -16, 0}), L"16,-16,0");
}

TEST(Scene, CopyFromCopiesObjectsLayersAndRebuildsGroups)
{
  Project project;
  auto source = project.getOrCreateScene(0);
  auto target = project.getOrCreateScene(1);
  source->width = 640;
  source->background = {1, 0, 0, 0.5f};
  source->zoom = 500;
  auto a = source->addObject(0, 0, 9);
  auto b = source->addObject(2, 5, 30);
  // Values that differ from a fresh object's, so that a copy made without them would show.
  b->sections = {10};
  b->clipping = true;
  auto group = std::make_shared<Group>();
  a->joinGroup(group);
  b->joinGroup(group);
  source->ensureLayer(2).settings()->name = L"voice";
  source->updateLayers();

  target->copyFrom(*source);
  EXPECT_EQ(target->width, 640);
  EXPECT_EQ(target->background[3], 0.5f);
  EXPECT_EQ(target->zoom.value(), 500);
  // The name is not copied: the target keeps the default it got from its own id.
  EXPECT_EQ(target->name, L"Scene1");
  ASSERT_EQ(target->getLayerEntry(2).objects.size(), 1u);
  auto copy = target->getLayerEntry(2).objects[0];
  EXPECT_NE(copy, b);
  EXPECT_EQ(copy->sections, std::vector<int>{10});
  EXPECT_TRUE(copy->clipping);
  EXPECT_EQ(target->getLayerEntry(2).settings()->name, L"voice");
  auto copyA = target->getLayerEntry(0).objects.at(0);
  // The copies must share one new group of two members. Joining the source's group instead would
  // tie objects of two scenes together.
  ASSERT_TRUE(copy->group);
  EXPECT_EQ(copy->group, copyA->group);
  EXPECT_NE(copy->group, group);
  EXPECT_EQ(copy->group->members.size(), 2u);
  EXPECT_EQ(target->getHighestLayer(), 2);
}

#include "Dialog/ToolTip.h"

TEST(Scene, InformationTip)
{
  Scene scene(3, 0);
  scene.videoRate = 30;
  scene.videoScale = 1;
  scene.width = 1280;
  scene.height = 720;
  scene.audioRate = 44100;
  scene.addObject(0, 0, 299);
  scene.updateLayers();
  const std::wstring text = scene.makeInformationText();
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(text.rfind(L"Scene3\nTotalTime: ", 0), 0u) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L"\nVideo: 1280 x 720 / 30fps\nAudio: 44.1khz\n"), std::wstring::npos)
      << std::string(text.begin(), text.end());
  std::wstring shown;
  int timeout = 0;
  // The presenter holds references to shown and timeout, so it has to be taken out again before
  // they go out of scope.
  Dialog::setToolTipPresenter([&](const std::wstring& t, int ms) {
    shown = t;
    timeout = ms;
  });
  scene.showInformationTip();
  Dialog::setToolTipPresenter({});
  EXPECT_EQ(shown, text);
  EXPECT_LT(timeout, 0); // hidden at the next mouse move
}

TEST(Project, DefaultNamesHoldNoLineBreaksEvenWhenTheTranslationDoes)
{
  const std::filesystem::path language(System::File::nativePath(System::FileName::getVariable(L"%Language%")));
  // The doubled backslash puts an escaped line break into the file. Without the break the halves
  // join to Scene and Root, the names expected below.
  TestSupport::writeFile(language / "Broken.tvl2", "[Name]\nScene=Sce\\nne\nRoot=Ro\\not\n");
  Translate::TranslateService t;
  t.Language = L"Broken";
  t.loadLanguage();
  EXPECT_EQ(Scene::makeDefaultName(3), L"Scene3");
  EXPECT_EQ(Scene::makeDefaultName(0), L"Root");
  // makeDefaultName takes no service, so what t loaded reaches it through shared state. The broken
  // language is therefore unloaded before its file is removed.
  t.Language.clear();
  t.loadLanguage();
  std::filesystem::remove(language / "Broken.tvl2");
}
