/*
 * Imports legacy scene files through the edit service and checks the scene, the texts shown to the
 * user and the warnings in the log. A bad object is skipped and the rest of the scene is kept,
 * while a bad main section refuses the whole scene. The tests call pump() before they read the
 * shown texts. One test calls the track mode conversion directly, and the last also saves the
 * project and loads it again.
 */
#include "Edit/File/ProjectConvert.h"
#include "Edit/Object.h"
#include "EditServiceFixture.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "LogCapture.h"

using Edit::ProjectConvert;

namespace {

// Maps legacy numbers to names: track mode 1 and animation script 3 are looked up here, and the
// expected names in the tests depend on it.
const char* const kEffectConf = "[OldScript.trackmode]\r\n1=直線移動\r\nSingleSection=3\r\n"
                                "[OldScript.アニメーション効果]\r\n3=座標\r\n";

std::wstring fixture(const std::string& name)
{
  return System::File::fromNativePath(TestSupport::fixture("svo/" + name).string());
}

// Neither the lookup nor the cast is checked: the effect index must exist, and the name must be
// that of a number item.
const Effect::EffectItemNumber& number(const Edit::Object& object, size_t effect, const wchar_t* name)
{
  return *static_cast<const Effect::EffectItemNumber*>(object.chain[effect]->findItem(name));
}

} // namespace

class LegacyImportTest : public EditServiceFixture {
protected:
  void SetUp() override
  {
    EditServiceFixture::SetUp();
    // Written after the base has set up the data folder and before start(), so the mapping is
    // there when the service comes up.
    TestSupport::writeFile(appData() / "effect.conf", kEffectConf);
    start();
  }
  void TearDown() override
  {
    stop();
    EditServiceFixture::TearDown();
  }
  // Asks for the current scene on every call, so after an import or a load it reads the new scene.
  // Do not keep the reference across such a change.
  const std::vector<std::shared_ptr<Edit::Object>>& layer(int index) { return scene().getLayerEntry(index).objects; }
};

// Only the last extension is cut from the file name, so clip.old.svo becomes clip.old. The project
// already has scene 0, which makes the imported one scene 1.
TEST_F(LegacyImportTest, SceneNameFormatAndFramesCountFromOne)
{
  ASSERT_TRUE(edit->createSceneFromSvo(fixture("clip.old.svo")));
  EXPECT_EQ(scene().id, 1);
  EXPECT_EQ(scene().name, L"clip.old");
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(scene().height, 480);
  EXPECT_EQ(scene().audioRate, 48000);
  ASSERT_EQ(layer(0).size(), 1u);
  EXPECT_EQ(layer(0)[0]->startFrame, 0);
  EXPECT_EQ(layer(0)[0]->endFrame, 29);
  EXPECT_EQ(std::wstring(layer(0)[0]->chain[0]->displayName), L"図形");
  EXPECT_EQ(std::wstring(layer(0)[0]->chain[1]->displayName), L"基本出力");
}

TEST_F(LegacyImportTest, ChainedObjectsBecomeSectionsAndTrackValuesTheirMovement)
{
  ASSERT_TRUE(edit->createSceneFromSvo(fixture("chain.svo")));
  pump();
  EXPECT_TRUE(seam.calls().empty());
  EXPECT_EQ(scene().audioRate, 44100);
  // 1-30 and 31-60 chained: one object 0..59 with a boundary at 30 holding the first one's end.
  ASSERT_EQ(layer(0).size(), 2u);
  const Edit::Object& merged = *layer(0)[0];
  // The list holds the start, the section boundaries and the end.
  EXPECT_EQ(merged.getFrameList(), (std::vector<int>{0, 30, 59}));
  const auto& size = number(merged, 0, L"サイズ");
  // Two sections need three values: the start, the shared boundary and the end.
  EXPECT_EQ(size.points, (std::vector<int32_t>{100, 200, 50}));
  EXPECT_EQ(std::wstring(size.movement->name), L"直線移動");
  // Chained, but not starting right after the head: an object of its own.
  EXPECT_EQ(layer(0)[1]->getFrameList(), (std::vector<int>{69, 79}));
  // The first object of a file has no head to continue.
  ASSERT_EQ(layer(2).size(), 1u);
  EXPECT_EQ(layer(2)[0]->getFrameList(), (std::vector<int>{0, 9}));
  // A built-in script by number, and the deceleration bit of the legacy mode.
  ASSERT_EQ(layer(1).size(), 1u);
  ASSERT_EQ(layer(1)[0]->chain.size(), 3u);
  EXPECT_EQ(std::wstring(layer(1)[0]->chain[2]->displayName), L"座標");
  const auto& x = number(*layer(1)[0], 2, L"X");
  // The trailing 2 is the converted deceleration bit, the same result as for mode 33 in
  // TrackModeTexts.
  EXPECT_EQ(x.toString(), "0.00,50.00,直線移動,2");
}

// The import still succeeds and shows one text for all failures together; the separate reasons are
// found only in the log, in the order the objects were refused.
TEST_F(LegacyImportTest, ObjectsThatBreakARuleAreSkippedWithTheirOwnTexts)
{
  TestSupport::LogCapture log;
  ASSERT_TRUE(edit->createSceneFromSvo(fixture("rules.svo")));
  pump();
  EXPECT_EQ(shownTexts(), std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"});
  EXPECT_TRUE(layer(0).empty());  // a filter first, not an overlay
  EXPECT_EQ(layer(1).size(), 1u); // the same as an overlay
  // Start 0, end before start, an unknown effect, no effect section (layer 0 is refused too).
  for (int l : {2, 3, 4, 5})
    EXPECT_TRUE(layer(l).empty()) << l;
  ASSERT_EQ(layer(6).size(), 1u);
  EXPECT_FALSE(layer(6)[0]->camera);
  std::vector<std::string> texts;
  // Other code may log warnings as well, so only those of the loader are compared.
  for (const auto& line : log.at("WARN"))
    if (line.place == "Edit::ProjectConvert::loadSceneFromSvo")
      texts.push_back(line.text);
  const std::vector<const char*> expected = {"filter object not support",
                                             "ini file parameter out of range.",
                                             "ini file parameter out of range.",
                                             "invalid frame number list.",
                                             "not found effect.",
                                             "no effect defined."};
  // Stops here on a different count, because the loop below indexes both lists together.
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_NE(texts[i].find(expected[i]), std::string::npos) << texts[i];
}

TEST_F(LegacyImportTest, BadMainSectionAddsNoScene)
{
  for (const char* name : {"badscale.svo", "nomain.svo", "missing.svo"}) {
    SCOPED_TRACE(name);
    // Drops the text of the previous file, so that exactly one is expected in each round.
    seam.clear();
    EXPECT_FALSE(edit->createSceneFromSvo(fixture(name)));
    pump();
    EXPECT_EQ(shownTexts(), std::vector<std::wstring>{L"シーンの読み込みに失敗しました"});
    EXPECT_EQ(edit->getProject().getSceneList().size(), 1u);
    EXPECT_EQ(scene().id, 0);
  }
}

// The mode is a number plus flag bits: 33 is 32 + 1, where 1 names the movement and 32 becomes
// flag 2; 65 is 64 + 1, where 64 becomes flag 1. A name after the @ is used directly, a parameter
// after the mode moves behind a bar, and a text without a mode stays as it is.
TEST_F(LegacyImportTest, TrackModeTexts)
{
  struct Case {
    const char* legacy;
    const char* current; // null: throws `error`
    const char* error;
  };
  const std::vector<Case> cases = {
      {"0,100,1", "0,100,直線移動,0", nullptr},       {"0,100,33", "0,100,直線移動,2", nullptr},
      {"0,100,65", "0,100,直線移動,1", nullptr},      {"0,100,3@補間移動", "0,100,補間移動,4", nullptr},
      {"0,100, 1 ,7", "0,100,直線移動,0|7", nullptr}, {"0,100", "0,100", nullptr},
      {"0,100,x", nullptr, "invalid stoi argument"},  {"0,100,99999999999", nullptr, "stoi argument out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacy);
    if (c.current)
      EXPECT_EQ(ProjectConvert::convertTrackMode(c.legacy), c.current);
    else
      EXPECT_EQ(TestSupport::exceptionText([&] { ProjectConvert::convertTrackMode(c.legacy); }), c.error);
  }
}

TEST_F(LegacyImportTest, ObjectsOverAnEarlierOneAreRefusedAndTheSceneSurvivesASave)
{
  // Must exist before the import, since the refusals are counted from it afterwards.
  TestSupport::LogCapture log;
  ASSERT_TRUE(edit->createSceneFromSvo(fixture("overlap.svo")));
  pump();
  EXPECT_EQ(shownTexts(), std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"});
  // Frame lists per layer: 20-40 lies over 1-30; 50-70 (chained, but not right after its head)
  // over the head grown to 1-60; 10-10 over 1-10. Touching objects (11-20 after 1-10) stay.
  struct Case {
    int layer;
    std::vector<std::vector<int>> frames;
  };
  // Both ends of an object count, so on layer 1 the legacy object 10-10 hits the last frame of
  // 1-10, while 11-20 only touches it.
  const std::vector<Case> cases = {{0, {{0, 30, 59}}}, {1, {{0, 9}, {10, 19}}}};
  // Compares complete frame lists per layer, so an extra or a missing object fails too. It runs on
  // the import and again on the reloaded project.
  auto check = [&](const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << when << " layer " << c.layer);
      std::vector<std::vector<int>> frames;
      for (const auto& o : layer(c.layer))
        frames.push_back(o->getFrameList());
      EXPECT_EQ(frames, c.frames);
    }
  };
  check("imported");
  int refused = 0;
  for (const auto& line : log.at("WARN"))
    if (line.text.find("object overlaps another object on its layer.") != std::string::npos)
      ++refused;
  EXPECT_EQ(refused, 3);

  // What the import kept is what a saved project gives back.
  const std::wstring path = wide(appData() / "imported.tvp2");
  ASSERT_TRUE(edit->saveProject(path, true));
  // The import has already shown its failure text; clearing it lets the next check speak for the
  // load alone.
  seam.clear();
  ASSERT_TRUE(edit->loadProject(path, false, false, false));
  pump();
  EXPECT_TRUE(seam.calls().empty());
  // The imported scene has the id 1, and layer() reads whichever scene is current.
  edit->setCurrentScene(1);
  check("reopened");
}
