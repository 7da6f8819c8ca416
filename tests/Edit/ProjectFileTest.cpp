/*
 * Checks that projects and single scenes survive a save and a load, and that bad input or a failed
 * save leaves both the project in memory and the file on disk as they were. Most tests write a
 * small text or edit a fixture, load it, compare the fields, then save and compare the text. Scene
 * files use the same keys as project files but are loaded into a scene the caller already has.
 * Temporary folders keep the tests apart and also show whether a save left extra files behind.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/resource.h>

#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "System/Text.h"
#include "TestSupport.h"

using namespace Edit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

using TestSupport::widePath;

// Lines joined with "\r\n", the way the writers end every line.
std::string crlf(std::initializer_list<const char*> lines)
{
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\r\n";
  return text;
}

// What an untouched root scene writes after its name, in the writer's order. The test compares the
// whole file, so a new key, a changed default or a different order has to be reflected here.
const char* const kRootSceneKeys[] = {"video.width=1920",
                                      "video.height=1080",
                                      "video.rate=30",
                                      "video.scale=1",
                                      "video.background=",
                                      "audio.rate=44100",
                                      "cursor.frame=0",
                                      "cursor.layer=0",
                                      "display.frame=0",
                                      "display.layer=0",
                                      "display.zoom=10000",
                                      "display.order=0",
                                      "display.camera=",
                                      "display.grid.x=16,-16",
                                      "display.grid.y=16,-16",
                                      "display.grid.width=200",
                                      "display.grid.height=200",
                                      "display.grid.step=200.000000",
                                      "display.grid.range=10000.000000",
                                      "display.tempo.bpm=120.000000",
                                      "display.tempo.beat=4",
                                      "display.tempo.offset=0.000000"};

} // namespace

TEST(ProjectFile, ANewProjectWritesItsThreeKeysAndTheRootScene)
{
  TestSupport::TempDir dir;
  Project project;
  project.getOrCreateScene(0);
  project.saveProjectFile(widePath(dir / "new.tvp2"));
  // Only [project] and the root scene are expected, so a section for an empty layer or for plugin
  // data would fail the comparison.
  std::string expected =
      crlf({"[project]", "version=2002300", "file=", "display.scene=0", "[scene.0]", "scene=0", "name=Root"});
  for (const char* key : kRootSceneKeys)
    expected += std::string(key) + "\r\n";
  EXPECT_EQ(readFile(dir / "new.tvp2"), expected);
}

TEST(ProjectFile, TheFixtureLoadsAndSavesToTheSameText)
{
  TestSupport::TempDir dir;
  const auto fixture = TestSupport::fixture("project/basic.tvp2");
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(fixture)));

  EXPECT_EQ(project.filePath, L"/home/user/movies/basic.tvp2");
  EXPECT_EQ(project.currentSceneId, 2);
  auto root = project.findScene(0);
  auto second = project.findScene(2);
  ASSERT_TRUE(root && second);
  // The rate is kept as a fraction, 30000 over 1001, and not rounded to a single number.
  EXPECT_EQ(root->videoRate, 30000);
  EXPECT_EQ(root->videoScale, 1001);
  // The file holds ff8000: ff gives 1.0, 80 gives 128 / 255 and 00 gives 0. Six digits carry no
  // alpha, which then reads as 1.
  EXPECT_EQ(root->background, (std::array<float, 4>{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
  EXPECT_EQ(root->zoom.value(), 5000);
  EXPECT_EQ(root->getLayerEntry(0).settings()->name, L"タイトル");
  EXPECT_TRUE(root->getLayerEntry(0).settings()->lock);
  EXPECT_EQ(root->getLayerEntry(3).settings()->volume, 50.0f);
  EXPECT_EQ(second->name, L"オープニング");
  EXPECT_NEAR(second->background[3], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(second->cameraView.rotationY, 45.0f);
  EXPECT_EQ(second->gridX, (std::vector<int>{8, -8, 32}));
  EXPECT_TRUE(second->getLayerEntry(1).settings()->hide);
  EXPECT_EQ(second->getLayerEntry(1).settings()->x, -40);
  EXPECT_EQ(project.pluginData.at("marker").at("count"), "3");

  // Comparing the whole text also catches a key that was read but not written back, which the
  // field checks above would miss.
  project.saveProjectFile(widePath(dir / "again.tvp2"));
  EXPECT_EQ(readFile(dir / "again.tvp2"), readFile(fixture));
}

TEST(ProjectFile, SceneFileRoundTripKeepsTheNewScenesId)
{
  TestSupport::TempDir dir;
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(TestSupport::fixture("project/basic.tvp2"))));
  const auto path = widePath(dir / "part.scene");
  project.saveSceneFile(path, *project.findScene(2));
  const std::string text = readFile(dir / "part.scene");
  // With position 0, rfind can match only at the very start, so this tests that the text begins
  // with these lines.
  EXPECT_EQ(text.rfind(crlf({"[scene]", "version=2002300"}) + "file=" + (dir / "part.scene").string() + "\r\n" +
                           "name=オープニング\r\n",
                       0),
            0u);
  // the layer section as in the project file, with its scene's id
  EXPECT_NE(text.find(crlf({"[layer.0]", "layer=1", "scene=2", "hide=1"})), std::string::npos);

  // The id and display order are taken before the load because the file carries those of scene 2,
  // which must not replace them.
  auto scene = project.getOrCreateScene(project.getNewSceneId());
  const int id = scene->id;
  const int order = scene->displayOrder;
  ASSERT_TRUE(project.loadSceneFile(path, *scene));
  EXPECT_EQ(scene->id, id);
  EXPECT_EQ(scene->displayOrder, order);
  EXPECT_EQ(scene->name, L"オープニング");
  EXPECT_TRUE(scene->getLayerEntry(1).settings()->hide);
  project.saveSceneFile(widePath(dir / "again.scene"), *scene);
  // The second file differs from the first in the scene's order and id, so both are put back
  // before the comparison. The length replaced is the 14 characters of "display.order=" plus the
  // digits of the order.
  std::string again = readFile(dir / "again.scene");
  // The new scene has its own display order.
  again.replace(again.find("display.order=" + std::to_string(order)), 15 + std::to_string(order).size() - 1,
                "display.order=1");
  // The line breaks on both sides make this match a whole "scene=" line and not the tail of
  // another key or the start of a longer number.
  const std::string newId = "\r\nscene=" + std::to_string(id) + "\r\n";
  ASSERT_NE(again.find(newId), std::string::npos);
  again.replace(again.find(newId), newId.size(), "\r\nscene=2\r\n");
  // Only the "file" line names another path.
  auto dropFile = [](std::string s) {
    // Takes out the first "file=" up to its line end but leaves the line break, so both texts keep
    // the same number of lines.
    auto at = s.find("file=");
    return s.erase(at, s.find("\r\n", at) - at);
  };
  EXPECT_EQ(dropFile(again), dropFile(text));
  // Loading the file into another scene must leave the scene it was saved from alone.
  EXPECT_EQ(project.findScene(2)->name, L"オープニング");
}

TEST(ProjectFile, TranslucentBackgroundKeepsItsAlpha)
{
  TestSupport::TempDir dir;
  Project project;
  auto scene = project.getOrCreateScene(0);
  // Alpha 0.5 is 127.5 out of 255 and is written as 80, which is 128, after the colour digits. It
  // reads back as about 0.502, hence the tolerance of one step.
  scene->background = {1.0f, 0.0f, 0.0f, 0.5f};
  project.saveProjectFile(widePath(dir / "a.tvp2"));
  EXPECT_NE(readFile(dir / "a.tvp2").find("video.background=ff000080\r\n"), std::string::npos);
  Project loaded;
  loaded.loadProjectFile(widePath(dir / "a.tvp2"));
  EXPECT_NEAR(loaded.findScene(0)->background[3], 0.5f, 1.0f / 255.0f);

  // A fully opaque colour is written with six digits and no alpha.
  scene->background = {0.0f, 0.0f, 1.0f, 1.0f};
  project.saveProjectFile(widePath(dir / "b.tvp2"));
  EXPECT_NE(readFile(dir / "b.tvp2").find("video.background=0000ff\r\n"), std::string::npos);
}

// A grid list ends at its first piece that is no int: the pieces before it are kept, the load goes
// on, and the list is written back as read.
TEST(ProjectFile, AGridListEndsAtItsFirstBadPiece)
{
  const std::string good = readFile(TestSupport::fixture("project/basic.tvp2"));
  // Each case replaces one line of the fixture and gives the lists expected in memory and in the
  // saved text. A number beyond the int range ends the list just as a letter does, so the 5 after
  // 99999999999 is not read either. The y list stays {4} throughout, which shows that the fault is
  // confined to its own key.
  const struct {
    const char *line, *x, *y;
    std::vector<int> gridX, gridY;
  } cases[] = {
      {"display.grid.x=8,x,9", "8", "4", {8}, {4}},
      {"display.grid.x=8,-8,", "8,-8", "4", {8, -8}, {4}},
      // Nothing kept reads as a missing list, the setting's, so that a save reads back the same.
      {"display.grid.x=99999999999,5", "16,-16", "4", {16, -16}, {4}},
      {"display.grid.x=x", "16,-16", "4", {16, -16}, {4}},
  };
  for (const auto& c : cases) {
    TestSupport::TempDir dir;
    writeFile(dir / "a.tvp2", TestSupport::replaceOnce(good, "display.grid.x=8,-8,32", c.line));
    Project project;
    ASSERT_TRUE(project.loadProjectFile(widePath(dir / "a.tvp2"))) << c.line;
    const auto scene = project.findScene(2);
    ASSERT_TRUE(scene) << c.line;
    EXPECT_EQ(scene->gridX, c.gridX) << c.line;
    EXPECT_EQ(scene->gridY, c.gridY) << c.line;
    EXPECT_EQ(scene->gridWidth, 100) << c.line; // the keys after it are read
    project.saveProjectFile(widePath(dir / "b.tvp2"));
    const std::string saved = readFile(dir / "b.tvp2");
    // Both keys are searched for together, so the saved x list must end exactly where expected.
    EXPECT_NE(saved.find(std::string("display.grid.x=") + c.x + "\r\ndisplay.grid.y=" + c.y + "\r\n"),
              std::string::npos)
        << c.line;
  }
}

TEST(ProjectFile, BadInputIsRefusedAndChangesNothing)
{
  // Each case is the good fixture with a single fault, so the refusal can come from nothing else.
  const std::string good = readFile(TestSupport::fixture("project/basic.tvp2"));
  auto replace = [&](const std::string& from, const std::string& to) {
    return TestSupport::replaceOnce(good, from, to);
  };
  // The message says what is wrong and the note where: a file, a line, a section or a key. The
  // truncated case cuts nine characters into "video.height=1080", leaving "video.hei" as the last
  // line with neither "=" nor a line end. The layer cases go out of range on both sides, and the
  // duplicate section is appended at the end so that the line number points to the second header.
  struct Case {
    const char* name;
    std::string text;
    const char* message;
    const char* note;
  } cases[] = {
      {"truncated", good.substr(0, good.find("video.height=1080") + 9), "file truncated.", "bad.tvp2"},
      {"missing width", replace("video.width=1920\r\n", ""), "ini file parameter undefined.", "key=video.width"},
      {"missing scene id", replace("scene=2\r\nname=", "name="), "ini file parameter undefined.", "key=scene"},
      {"missing layer", replace("layer=3\r\n", ""), "ini file parameter undefined.", "key=layer"},
      {"duplicate section", good + crlf({"[scene.0]", "scene=5"}), "duplicate section.",
       "bad.tvp2(line 72) section=scene.0"},
      {"garbage rate", replace("video.rate=60", "video.rate=sixty"), "ini file parameter invalid format(int)",
       "bad.tvp2(line 42) section=scene.1 key=video.rate"},
      {"garbage colour", replace("video.background=ff8000", "video.background=orange"),
       "ini file parameter invalid format(RGB).", "key=video.background"},
      {"zero scale", replace("video.scale=1001", "video.scale=0"), "ini file parameter out of range.",
       "key=video.scale"},
      {"huge width", replace("video.width=1280", "video.width=2000000"), "ini file parameter out of range.",
       "bad.tvp2(line 8) section=scene.0 key=video.width"},
      {"negative audio rate", replace("audio.rate=44100", "audio.rate=-8"), "ini file parameter out of range.",
       "key=audio.rate"},
      {"negative layer", replace("layer=3\r\n", "layer=-1\r\n"), "layer number out of range.",
       "bad.tvp2(line 35) section=layer.1 key=layer"},
      {"huge layer", replace("layer=3\r\n", "layer=2000000000\r\n"), "layer number out of range.",
       "bad.tvp2(line 35) section=layer.1 key=layer"},
  };
  for (const auto& c : cases) {
    TestSupport::TempDir dir;
    writeFile(dir / "bad.tvp2", c.text);
    Project project;
    // The project already holds a named scene and a path, so a load that changed anything before
    // failing would show.
    auto kept = project.getOrCreateScene(0);
    kept->name = L"kept";
    project.filePath = L"/old.tvp2";
    try {
      project.loadProjectFile(widePath(dir / "bad.tvp2"));
      // Reached only when the load does not throw, which is the failure here.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.note), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(project.scenes.size(), 1u) << c.name;
    // Compares pointers: the very same scene object must remain, not an equal one made anew.
    EXPECT_EQ(project.findScene(0), kept) << c.name;
    EXPECT_EQ(kept->name, L"kept") << c.name;
    EXPECT_EQ(project.filePath, L"/old.tvp2") << c.name;
    // Reading must not write: the file keeps its text, and it is still the only entry in its
    // folder.
    EXPECT_EQ(readFile(dir / "bad.tvp2"), c.text) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.name;
  }
}

TEST(ProjectFile, SceneFileErrors)
{
  TestSupport::TempDir dir;
  Project project;
  auto scene = project.getOrCreateScene(1);
  // [scene.0] is the form used in project files; a scene file needs a plain [scene].
  writeFile(dir / "x.scene", crlf({"[scene.0]", "video.width=1"}));
  try {
    project.loadSceneFile(widePath(dir / "x.scene"), *scene);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("scene section not found."), std::string::npos) << e.what();
  }
  writeFile(dir / "y.scene", crlf({"[scene]", "name=half", "video.width=1", "video.height=1", "video.rate=1",
                                   "video.scale=1", "[layer.0]", "layer=-4"}));
  // A complete scene section, so the cases built on it fail only at what follows, after the name
  // and sizes could already have been read.
  const std::string head =
      crlf({"[scene]", "name=half", "video.width=1", "video.height=1", "video.rate=1", "video.scale=1"});
  // One fault each: a negative layer, a second [scene], a last line cut off inside its key, and a
  // section without video.scale. The last one does not use the common head, as it has to lack one
  // of its keys.
  struct Case {
    const char* file;
    std::string text;
    const char* message;
  } cases[] = {
      {"y.scene", head + crlf({"[layer.0]", "layer=-4"}), "layer number out of range."},
      {"z.scene", head + crlf({"[scene]", "name=again"}), "duplicate section."},
      {"w.scene", head + "[layer.0]\r\nlay", "file truncated."},
      {"v.scene", crlf({"[scene]", "video.width=1", "video.height=1", "video.rate=1"}), "key=video.scale"},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.file, c.text);
    try {
      project.loadSceneFile(widePath(dir / c.file), *scene);
      ADD_FAILURE() << c.file;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Had a load applied values as it read them, the name would now be "half" or the width 1.
    EXPECT_EQ(scene->name, L"Scene1") << c.file;
    EXPECT_EQ(scene->width, 1920) << c.file;
    EXPECT_EQ(readFile(dir / c.file), c.text) << c.file;
  }
}

TEST(ProjectFile, AFailedSaveLeavesTheOldFileWhole)
{
  TestSupport::TempDir dir;
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(TestSupport::fixture("project/basic.tvp2"))));
  const auto path = dir / "keep.tvp2";
  project.saveProjectFile(widePath(path));
  // The text of a good save, to compare with after the failing one.
  const std::string before = readFile(path);

  // A disk that fills up in the middle of the save: writes beyond 200 bytes fail.
  for (int i = 0; i < 200; ++i)
    project.pluginData["big"]["key" + std::to_string(i)] = std::string(100, 'x');
  // The limit holds for the whole process, so the old one is kept to be put back.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write returns an error instead and the save can report it.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. A process without privileges may raise it again up to the hard
  // limit, but could not restore a lowered hard limit.
  small.rlim_cur = 200;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(project.saveProjectFile(widePath(path)), std::exception);
  // The limit and the handler go back before anything else writes. EXPECT_THROW does not leave the
  // test when it fails, so these lines run either way.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(readFile(path), before);
  // One entry means that the failed save left no partial or temporary file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ProjectFile, LineBreaksNeverReachTheFile)
{
  TestSupport::TempDir dir;
  const auto path = dir / "p.tvp2";
  {
    // A plain project is saved first, so that each refused save has an existing file it could
    // damage.
    Project project;
    project.getOrCreateScene(0)->name = L"kept";
    project.saveProjectFile(widePath(path));
  }
  const std::string before = readFile(path);
  // The writer refuses a value that would read back as another line, and keeps the old file.
  struct Case {
    const char* what;
    std::function<void(Project&)> set;
  } cases[] = {
      {"scene name", [](Project& p) { p.getOrCreateScene(0)->name = L"two\n[scene.0]"; }},
      {"layer name", [](Project& p) { p.getOrCreateScene(0)->ensureLayer(2).settings()->name = L"a\nb"; }},
      {"project path", [](Project& p) { p.filePath = L"/home/user/a\nb.tvp2"; }},
  };
  for (const Case& c : cases) {
    Project project;
    project.getOrCreateScene(0);
    c.set(project);
    try {
      project.saveProjectFile(widePath(path));
      ADD_FAILURE() << c.what << ": saved";
    } catch (const std::exception& e) {
      // Position 0 makes this check that the message starts with the text, not merely contains it.
      EXPECT_EQ(std::string(e.what()).rfind("ini file parameter holds a line break.", 0), 0u) << e.what();
    }
    EXPECT_EQ(readFile(path), before) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.what;
  }
  // A carriage return inside a name read from a file is dropped where the name enters.
  writeFile(dir / "cr.scene", crlf({"[scene]", "name=a\rb", "video.width=1", "video.height=1", "video.rate=1",
                                    "video.scale=1", "[layer.0]", "layer=1", "name=c\rd"}));
  // A lone carriage return does not end a line when read, so "a\rb" arrives as one value and
  // becomes "ab".
  Project project;
  auto scene = project.getOrCreateScene(1);
  ASSERT_TRUE(project.loadSceneFile(widePath(dir / "cr.scene"), *scene));
  EXPECT_EQ(scene->name, L"ab");
  EXPECT_EQ(scene->getLayerEntry(1).settings()->name, L"cd");
}

TEST(ProjectFile, AnUnreadableFileIsAnErrorAndAMissingOneReadsEmpty)
{
  TestSupport::TempDir dir;
  // A folder with a project's name exists but cannot be read as a file, which sets it apart from a
  // path where nothing exists.
  std::filesystem::create_directory(dir / "folder.tvp2");
  Project project;
  project.getOrCreateScene(0);
  try {
    project.loadProjectFile(widePath(dir / "folder.tvp2"));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("failed to open file."), std::string::npos) << e.what();
  }
  // The failed load keeps the scene made above; the next load, of a missing file, succeeds and
  // empties the project.
  EXPECT_EQ(project.scenes.size(), 1u);

  EXPECT_TRUE(project.loadProjectFile(widePath(dir / "missing.tvp2")));
  EXPECT_TRUE(project.scenes.empty());
}

TEST(ProjectFile, ReaderDefaultsAndPluginSections)
{
  TestSupport::TempDir dir;
  // The numbers in the section names are positions, not ids: [scene.0] holds scene 4 and [scene.1]
  // the root. Scene 4 leaves out its name, audio rate and display order to show the defaults, and
  // [plugin.1] has no name.
  writeFile(dir / "d.tvp2", crlf({"[project]",
                                  "display.scene=4",
                                  "[scene.0]",
                                  "scene=4",
                                  "video.width=64",
                                  "video.height=48",
                                  "video.rate=25",
                                  "video.scale=1",
                                  "display.zoom=900000",
                                  "[scene.1]",
                                  "scene=0",
                                  "video.width=64",
                                  "video.height=48",
                                  "video.rate=25",
                                  "video.scale=1",
                                  "display.order=9",
                                  "display.camera=1,2,3",
                                  "[plugin.0]",
                                  "plugin.name=notes",
                                  "a=1",
                                  "b=x=y",
                                  "[plugin.1]",
                                  "c=2",
                                  "[plugin.2]",
                                  "plugin.name=more",
                                  "d="}));
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(dir / "d.tvp2")));
  auto scene = project.findScene(4);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->audioRate, 48000);
  // A scene without a name is called after its id, not after its section number.
  EXPECT_EQ(scene->name, L"Scene4");
  // A zoom of 900000 is brought down to 100000, while a width out of range makes the whole load
  // fail.
  EXPECT_EQ(scene->zoom.value(), 100000);
  EXPECT_EQ(scene->cameraView, Effect::CameraView{}); // three numbers change nothing
  // Orders read as 4 (the id) and 9 are renumbered with the root first.
  EXPECT_EQ(project.findScene(0)->displayOrder, 0);
  EXPECT_EQ(scene->displayOrder, 1);
  // The section without plugin.name is dropped, which leaves "notes" and "more".
  EXPECT_EQ(project.pluginData.size(), 2u);
  // The line is split at its first "=", so later ones belong to the value.
  EXPECT_EQ(project.pluginData.at("notes").at("b"), "x=y");
  // A key with nothing after "=" is kept with an empty value.
  EXPECT_EQ(project.pluginData.at("more").at("d"), "");

  project.saveProjectFile(widePath(dir / "e.tvp2"));
  Project again;
  ASSERT_TRUE(again.loadProjectFile(widePath(dir / "e.tvp2")));
  EXPECT_EQ(again.pluginData, project.pluginData);
  const std::string text = readFile(dir / "e.tvp2");
  // Sections are numbered afresh on saving: the two that remain become 0 and 1, with no gap for
  // the one dropped.
  EXPECT_NE(text.find("[plugin.0]\r\nplugin.name="), std::string::npos);
  EXPECT_NE(text.find("[plugin.1]\r\nplugin.name="), std::string::npos);
  EXPECT_EQ(text.find("[plugin.2]"), std::string::npos);
}

TEST(ProjectFile, PluginDataThatWouldBreakALineIsDroppedSoTheProjectStillSaves)
{
  // A stray carriage return before "=" or at the end of a value: written again, either would
  // end its line, so the writer refuses it and no save of the project could succeed.
  TestSupport::TempDir dir;
  // "bad\r" is a key ending in a carriage return, and "3\r" is what remains of that value once its
  // own line end is taken off. In "a\rb" the carriage return stands inside the value, where it
  // does no harm.
  writeFile(dir / "p.tvp2", "[plugin.0]\r\nplugin.name=notes\r\nkeep=1\r\nbad\r=2\r\nvalue=3\r\r\nmid=a\rb\r\n");
  Project project;
  ASSERT_TRUE(project.loadProjectFile(widePath(dir / "p.tvp2")));
  const auto& table = project.pluginData.at("notes");
  EXPECT_EQ(table.at("keep"), "1");
  // Unlike a scene or layer name, plugin data keeps an inner carriage return as it is.
  EXPECT_EQ(table.at("mid"), "a\rb");
  EXPECT_EQ(table.count("bad\r"), 0u);
  for (const auto& [key, value] : table)
    EXPECT_TRUE(key.back() != '\r' && (value.empty() || value.back() != '\r')) << key;
  // Would throw if one of the refused keys or values were still in the table.
  project.saveProjectFile(widePath(dir / "q.tvp2"));
  Project again;
  ASSERT_TRUE(again.loadProjectFile(widePath(dir / "q.tvp2")));
  EXPECT_EQ(again.pluginData, project.pluginData);
}

TEST(ProjectFile, ASceneMadeAfterTheLargestOrderComesAfterIt)
{
  Project project;
  auto read = project.getOrCreateScene(1);
  // One more than this would overflow, so the next scene gets the same order instead of a negative
  // one that would sort first.
  read->displayOrder = std::numeric_limits<int>::max(); // as a file may say
  auto made = project.getOrCreateScene(2);
  EXPECT_EQ(made->displayOrder, std::numeric_limits<int>::max());
  auto list = project.getSceneList();
  ASSERT_EQ(list.size(), 2u);
  // Both orders are equal, so the list has to settle the tie in favour of the earlier scene.
  EXPECT_EQ(list[0], read);
  EXPECT_EQ(list[1], made);
}
