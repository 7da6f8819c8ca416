/*
 * Runs the alias commands of EditCommand against real files in the folder that %Alias% expands to.
 * A load test writes an alias text, runs the command inside expectStep or expectNoChange, and
 * compares the layout, written as layer:start-end with section points in brackets. A save test
 * queues its dialog answers before the command, since the command opens the dialog itself, and
 * then reads the written file back. Message boxes collect in answers and are read through shown().
 */
#include "Dialog/DialogItem.h"
#include "Edit/Group.h"
#include "Edit/ObjectList.h"
#include "EditCommandFixture.h"
#include "System/File.h"
#include "System/IniFile.h"

using Dialog::AnswerSeam;
using Edit::EditCommand;
using TestSupport::exceptionText;

namespace {

const std::wstring kLoadFailed = L"エイリアスの読み込みに失敗しました";

std::filesystem::path aliasFolder() { return System::File::nativePath(System::FileName::toExpandedPath(L"%Alias%")); }

// Creates the folder first, because a test may run when it does not exist yet. One test writes the
// same name for several cases and counts on the old text being gone.
std::wstring writeAlias(const std::string& name, const std::string& text)
{
  std::filesystem::create_directories(aliasFolder());
  TestSupport::writeFile(aliasFolder() / name, text);
  return System::File::fromNativePath((aliasFolder() / name).string());
}

const char* const kImage = "effect.name=画像ファイル\r\n";
const char* const kOutput = "effect.name=標準描画\r\n";

// A one-object alias: an image with its output and the given frame line (none when empty).
std::string objectAlias(const std::string& frame)
{
  std::string text = "[Object]\r\n";
  if (!frame.empty())
    text += "frame=" + frame + "\r\n";
  return text + "[Object.0]\r\n" + kImage + "[Object.1]\r\n" + kOutput;
}

// The answer of the next alias dialog: the name and the label typed, then OK.
void answerAlias(Dialog::DialogSeam& dialogs, const std::wstring& name, const std::wstring& label)
{
  // Name and label are captured by value because the handler runs later, when the command opens
  // the dialog.
  dialogs.push([name, label](Dialog::DialogTemplate& d) {
    DialogTest::type(*d.items[0], name);
    DialogTest::type(*d.items[1], label);
    DialogTest::submit(d);
  });
}

} // namespace

class AliasCommands : public EditCommandFixture {
protected:
  // Events are pumped before reading so that a box that only comes up from the event loop is still
  // in the list. All calls collected so far are returned, so a loop that checks case by case has
  // to clear answers first.
  std::vector<std::wstring> shown()
  {
    TestSupport::pumpFor(30);
    std::vector<std::wstring> texts;
    for (const auto& call : answers.calls())
      texts.push_back(call.text);
    return texts;
  }
};

TEST_F(AliasCommands, OneObjectAliasesFindRoomAtTheFrame)
{
  struct Case {
    std::string frame;
    std::vector<std::pair<int, int>> layer;
    const char* result;
  };
  // Placement starts at frame 100. Range 10,59 is 50 frames long but the gap 150-169 holds only
  // 20, so the object is shortened to fit. With a section point at 20 the same gap would put the
  // point at 170, outside it, so the object moves on to 301 and keeps its 50 frames, with the
  // point at 321. In the gap 150-249 it fits whole, at 150-199 with the point at 170. The range
  // 0,0 gives two frames, 100-101.
  const Case cases[] = {
      {"", {}, "0:100-180"},
      {"0,0", {}, "0:100-101"},
      {"10,59", {{90, 149}, {170, 300}}, "0:90-149,150-169,170-300"},
      {"0,20,49", {{90, 149}, {170, 300}}, "0:90-149,170-300,301-350[321]"},
      {"0,20,49", {{90, 149}, {250, 300}}, "0:90-149,150-199[170],250-300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    scene().clearLayers();
    for (auto [s, e] : c.layer)
      add(0, s, e);
    const std::wstring path = writeAlias("one.object", objectAlias(c.frame));
    std::shared_ptr<Edit::Object> focus;
    // The focus is read inside the step, straight after the load, so nothing expectStep does
    // afterwards can alter what is checked.
    EXPECT_EQ(expectStep([&] {
                EditCommand::loadObjectAlias(path, 0, 100);
                focus = scene().focusObject;
              }),
              c.result);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->chain.size(), 2u);
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(AliasCommands, EffectAliasesMakeObjectsOrAddEffects)
{
  // The extension is compared in lower case.
  const std::wstring path = writeAlias("move.EFFECT", std::string("[Effect.0]\r\neffect.name=座標\r\n[Effect.1]\r\n") +
                                                          "effect.name=透明度\r\n");
  // The default length would reach frame 180; this neighbour cuts the new object off at 149.
  add(0, 150, 199);
  EXPECT_EQ(expectStep([&] { EditCommand::loadObjectAlias(path, 0, 100); }), "0:100-149,150-199");
  const auto& made = scene().getLayerEntry(0).objects[0];
  EXPECT_EQ(std::wstring(made->chain[0]->displayName), L"座標") << "a filter alias makes a filter object";
  EXPECT_EQ(made->chain.size(), 2u);

  // On objects: both effects in order, before the given one, on every selected object of its kind.
  auto a = add(1, 0, 9), b = add(2, 0, 9);
  for (const auto& o : {a, b})
    o->initializeEffect(L"テスト効果", nullptr);
  select({a, b});
  // Input and output fill places 0 and 1, so chain[2] is the test effect. Two effects go in before
  // it, which makes five. Only a is passed; b gets them because it is selected too.
  expectStep([&] { EditCommand::loadEffectAlias(a, path, a->chain[2].get(), false); });
  for (const auto& o : {a, b}) {
    ASSERT_EQ(o->chain.size(), 5u);
    EXPECT_EQ(std::wstring(o->chain[2]->displayName), L"座標");
    EXPECT_EQ(std::wstring(o->chain[3]->displayName), L"透明度");
    EXPECT_EQ(std::wstring(o->chain[4]->displayName), L"テスト効果");
  }
  // "replace" with nothing to replace is refused without a trace.
  expectNoChange([&] { EditCommand::loadEffectAlias(a, path, nullptr, true); });
  EXPECT_TRUE(shown().empty());
}

TEST_F(AliasCommands, ListAliasesArePlacedAsABlockPastObstacles)
{
  const std::wstring path =
      writeAlias("pair.object", std::string("[0]\r\nlayer=2\r\nframe=100,149\r\ngroup=1\r\n[0.0]\r\n") + kImage +
                                    "[0.1]\r\n" + kOutput + "[1]\r\nlayer=4\r\nframe=120,199\r\ngroup=1\r\n[1.0]\r\n" +
                                    kImage + "[1.1]\r\n" + kOutput);
  // Taken to layer 0 and frame 0, the pair would lie at 0-49 on layer 0 and 20-99 on layer 2. This
  // obstacle ends at 60, so the second object has to start at 61, and the first shifts by the same
  // 41 frames to 41-90.
  add(2, 30, 60);
  std::shared_ptr<Edit::Object> focus;
  EXPECT_EQ(expectStep([&] {
              EditCommand::loadObjectAlias(path, 0, 0);
              focus = scene().focusObject;
            }),
            "0:41-90 2:30-60,61-140");
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->layerIndex, 0);
  EXPECT_EQ(focus->group, scene().getLayerEntry(2).objects[1]->group) << "grouped as in the file";
}

TEST_F(AliasCommands, LoadFailuresAreReportedAndLeaveTheSceneAlone)
{
  add(0, 0, 99);
  struct Case {
    const char* what;
    std::string name, text;
  };
  // An empty name stands for a file that is not written at all. The list case has its end, 40,
  // before its start, 50. The cases with only [x] are readable files that lack the sections the
  // loader needs.
  const Case cases[] = {
      {"missing file", "", ""},
      {"unknown effect", "bad.object", "[Object]\r\n[Object.0]\r\neffect.name=無い効果\r\n"},
      {"no effect section", "none.effect", "[x]\r\n"},
      {"bad list section", "list.object", std::string("[0]\r\nlayer=0\r\nframe=50,40\r\n[0.0]\r\n") + kImage},
      {"no objects", "empty.object", "[x]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // shown() returns all calls so far, so without this the second case would find two messages.
    answers.clear();
    const std::wstring path = c.name.empty() ? System::File::fromNativePath((aliasFolder() / "gone.object").string())
                                             : writeAlias(c.name, c.text);
    expectNoChange([&] { EditCommand::loadObjectAlias(path, 0, 200); });
    EXPECT_EQ(shown(), std::vector<std::wstring>{kLoadFailed});
  }
  // Without avoiding overlaps the reader refuses an occupied place.
  System::IniFile ini;
  // The reader is called directly, without the command and its message box. Fifty frames placed at
  // 50 cover 50-99, which the object 0-99 already holds.
  ini.loadMemory(objectAlias("0,49"));
  EXPECT_NE(exceptionText([&] { scene().loadObjectAliasFile(ini, 0, 50, 0, false); }).find("object overlap"),
            std::string::npos);
  EXPECT_EQ(layout(), "0:0-99");
}

TEST_F(AliasCommands, AnEffectAliasThatOneCompanionRefusesChangesNoObject)
{
  const std::wstring path = writeAlias("move.effect", "[Effect.0]\r\neffect.name=座標\r\n");
  // The alias holds a video filter, which the sound object cannot take. The test effect fits both
  // and gives them a common place 2 to insert before.
  auto a = add(0, 0, 9), sound = add(1, 0, 9, L"音声ファイル");
  for (const auto& o : {a, sound})
    o->initializeEffect(L"テスト効果", nullptr);
  select({a, sound});
  expectNoChange([&] { EditCommand::loadEffectAlias(a, path, a->chain[2].get(), false); });
  EXPECT_EQ(a->chain.size(), 3u);
  EXPECT_EQ(shown(), std::vector<std::wstring>{kLoadFailed});
}

TEST_F(AliasCommands, SavingObjectsWritesTheirLayersAndGroups)
{
  std::filesystem::remove_all(aliasFolder()); // made when missing
  Dialog::DialogSeam dialogs;
  auto a = add(4, 0, 9), b = add(5, 10, 19), c = add(7, 20, 29);
  // Only a and c share the group; b has none, so its section must come out without a group number.
  auto group = std::make_shared<Edit::Group>();
  a->joinGroup(group);
  c->joinGroup(group);
  select({a, b, c});
  answerAlias(dialogs, L"three", L"mine\\sub");
  expectNoChange([] { EditCommand::saveObjectAlias(); });
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"エイリアスを作成 - オブジェクト");

  System::IniFile ini;
  ini.loadFile(System::File::fromNativePath((aliasFolder() / "three.object").string()));
  for (int n = 0; n < 3; ++n) {
    const auto section = ini.findSection(std::to_string(n));
    EXPECT_EQ(section.findValue("layer").text, std::to_string((std::vector<int>{4, 5, 7})[n]));
    EXPECT_EQ(section.findValue("group").text, n == 1 ? "" : "1");
    EXPECT_TRUE(ini.findSection(std::to_string(n) + ".0").exists());
  }
  // Listed at once under its label.
  bool listed = false;
  for (auto* define : effects().getEffectMenuList(200, 0, 0))
    if (define->getName() == L"three" && define->label == L"mine\\sub")
      listed = define->getKind() == 100;
  EXPECT_TRUE(listed);
  const auto labels = effects().getLabelList();
  EXPECT_NE(std::find(labels.begin(), labels.end(), L"mine\\sub"), labels.end());

  // Placed again, the block keeps its layer distances.
  edit->clearSelection(false);
  scene().clearLayers();
  EditCommand::loadObjectAlias(System::File::fromNativePath((aliasFolder() / "three.object").string()), 0, 0);
  // The lowest layer number, 4, goes to the requested layer 0, so 5 and 7 become 1 and 3 and the
  // empty layer between them stays.
  EXPECT_EQ(layout(), "0:0-9 1:10-19 3:20-29");
}

TEST_F(AliasCommands, AnExistingNameIsAskedAboutAndABadNameRefused)
{
  Dialog::DialogSeam dialogs;
  auto object = add(0, 0, 9);
  select({object});
  // A real save would also write effect sections, so comparing the file with this text shows
  // whether it was replaced.
  const std::string old = "[Object]\r\n";
  writeAlias("taken.object", old);
  // "]" would end the name of the alias's settings section: refused, the dialog comes back.
  answerAlias(dialogs, L"a]b", L"");
  answerAlias(dialogs, L"taken", L"grp");
  answers.push(AnswerSeam::Cancel); // keep the old file: the dialog comes back
  std::wstring keptName, keptLabel;
  // The third dialog only reads what the second one left in the name field and then closes, which
  // ends the command without a save.
  dialogs.push([&](Dialog::DialogTemplate& d) {
    keptName = qobject_cast<QLineEdit*>(d.items[0]->control)->text().toStdWString();
    DialogTest::pressEscape(d);
  });
  EditCommand::saveObjectAlias();
  EXPECT_EQ(dialogs.calls.size(), 3u);
  EXPECT_EQ(keptName, L"taken");
  EXPECT_EQ(TestSupport::readFile(aliasFolder() / "taken.object"), old);
  EXPECT_FALSE(std::filesystem::exists(aliasFolder() / "a]b.object"));
  const auto texts = shown();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], L"使用できない文字が含まれています");
  EXPECT_EQ(texts[1], L"同名のエイリアスが存在しています\n上書きしますか？");

  // Answered with OK, the file is replaced.
  answerAlias(dialogs, L"taken", L"");
  answers.push(AnswerSeam::Ok);
  EditCommand::saveObjectAlias();
  EXPECT_NE(TestSupport::readFile(aliasFolder() / "taken.object"), old);
}

TEST_F(AliasCommands, SingleObjectAndEffectAliases)
{
  Dialog::DialogSeam dialogs;
  // This object is 100 frames long, so a stored length would show when the alias is loaded again:
  // the copy comes out as 100-180, the default 81 frames, instead.
  auto object = add(0, 500, 599);
  answerAlias(dialogs, L"whole", L"");
  EditCommand::saveSingleObjectAlias(object);
  EXPECT_EQ(dialogs.calls.back().title, L"エイリアスを作成 - 全体");
  System::IniFile ini;
  ini.loadFile(System::File::fromNativePath((aliasFolder() / "whole.object").string()));
  EXPECT_TRUE(ini.findSection("Object").exists());
  EXPECT_TRUE(ini.findSection("Object").findValue("frame").text.empty()) << "no frame line";
  EditCommand::loadObjectAlias(System::File::fromNativePath((aliasFolder() / "whole.object").string()), 1, 100);
  EXPECT_EQ(layout(), "0:500-599 1:100-180");

  answerAlias(dialogs, L"output", L"");
  // chain[1] is the output effect. Its display name ends the dialog title, and its section is
  // Effect.0 although its place in the chain is 1.
  EditCommand::saveEffectAlias(object->chain[1]);
  EXPECT_EQ(dialogs.calls.back().title, L"エイリアスを作成 - 標準描画");
  System::IniFile effect;
  effect.loadFile(System::File::fromNativePath((aliasFolder() / "output.effect").string()));
  EXPECT_EQ(effect.findSection("Effect.0").findValue("effect.name").toString(), L"標準描画");
  bool found = false;
  for (const auto& alias : effects().getAliases())
    if (alias->getName() == L"output")
      found = alias->getKind() == 101 && alias->getMedia() == 1;
  EXPECT_TRUE(found);
}
