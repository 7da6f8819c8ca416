// "テキスト" as an effect: its items and option lists, the object name it gives the timeline, a
// dropped text file, and fitting the object's length to the time its text needs.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <regex>
#include <utility>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Item/EffectEvent.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using Effect::EffectEvent;

namespace {

using Blocks = std::vector<std::pair<size_t, size_t>>;

Blocks scriptBlocks(const std::wstring& text)
{
  Blocks blocks;
  size_t start = 0, end = 0;
  for (size_t from = 0; Effect::TextInput::findScriptBlock(text, from, start, end); from = end)
    blocks.emplace_back(start, end);
  return blocks;
}

// The pattern the blocks were once found with: the reference for short texts.
Blocks scriptBlocksByPattern(const std::wstring& text)
{
  static const std::wregex pattern(L"<\\?([^\\x00]*?)\\?>");
  Blocks blocks;
  for (auto it = std::wsregex_iterator(text.begin(), text.end(), pattern); it != std::wsregex_iterator(); ++it)
    blocks.emplace_back(size_t(it->position(0)), size_t(it->position(0) + it->length(0)));
  return blocks;
}

class TextInputTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Effect::EffectService::acquire();
  }
  void TearDown() override
  {
    Effect::EffectService::release();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  std::shared_ptr<Edit::Object> place(int start = 0, int end = 99)
  {
    Edit::UpdateSection section(*edit);
    auto object = scene().createLayerObject(L"テキスト", 0, start, end);
    scene().updateLayers();
    return object;
  }
  static Effect::TextInput& input(const Edit::Object& o) { return dynamic_cast<Effect::TextInput&>(*o.chain.at(0)); }
  bool send(const std::shared_ptr<Edit::Object>& object, int code, EffectEvent::Argument argument)
  {
    Edit::UpdateSection section(*edit);
    EffectEvent event;
    event.code = code;
    event.section = &section;
    event.object = object.get();
    event.effect = object->chain.at(0);
    event.argument = argument;
    return event.effect->itemEvent(event);
  }
  bool changed(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem& item)
  {
    EffectEvent::Argument a;
    a.pointer = &item;
    return send(object, Effect::kItemChanged, a);
  }

  Edit::EditService* edit = nullptr;
  TestSupport::TempDir dir;
};

} // namespace

TEST_F(TextInputTest, ItemsAndOptionLists)
{
  auto object = place();
  Effect::TextInput& t = input(*object);
  std::vector<std::wstring> labels;
  for (const Effect::EffectItem* item : t.items)
    labels.push_back(item->name);
  EXPECT_EQ(labels,
            (std::vector<std::wstring>{L"サイズ", L"字間", L"行間", L"表示速度", L"フォント", L"文字色", L"影・縁色",
                                       L"文字装飾", L"文字揃え", L"B", L"I", L"テキスト", L"文字毎に個別オブジェクト",
                                       L"自動スクロール", L"移動座標上に表示", L"オブジェクトの長さを自動調節"}));
  EXPECT_EQ(t.edgeColor.toString(), "000000") << "a real black, not the empty colour";
  EXPECT_EQ(t.color.toString(), "ffffff");
  EXPECT_EQ(Effect::TextInput::decorationList().size(), 7u);
  EXPECT_EQ(Effect::TextInput::alignmentList().size(), 18u);
  EXPECT_EQ(*Effect::TextInput::alignmentList().findName(9), L"縦書 上寄[右]");
  EXPECT_EQ(*Effect::TextInput::decorationList().findName(6), L"縁取り文字(角)");
  for (const Effect::EffectItem* item : {(Effect::EffectItem*)&t.displaySpeed, (Effect::EffectItem*)&t.text,
                                         (Effect::EffectItem*)&t.perCharacter, (Effect::EffectItem*)&t.fitObject})
    EXPECT_EQ(item->notify, 1) << System::wideToUtf8(item->name);
  EXPECT_EQ(t.size.notify, 0);
  // the path item is offered only with one object per character, the scroll only without
  t.updateItemVisibility();
  EXPECT_EQ(t.onPath.hasControl, 0);
  EXPECT_EQ(t.autoScroll.hasControl, 1);
  t.perCharacter.value = 1;
  t.updateItemVisibility();
  EXPECT_EQ(t.onPath.hasControl, 1);
  EXPECT_EQ(t.autoScroll.hasControl, 0);
}

TEST_F(TextInputTest, TheObjectIsNamedByItsText)
{
  auto object = place();
  Effect::TextInput& t = input(*object);
  EXPECT_EQ(t.getDisplayName(), L"テキスト");
  t.text.text = L"a\nb\tc";
  changed(object, t.text);
  EXPECT_EQ(t.getDisplayName(), L"a\u23CEb c");
  // 150 characters: the first 100 and "...", counted in characters (no pair of halves is cut)
  std::wstring long_text(99, L'x');
  long_text += L"\U0001F600";
  long_text += std::wstring(50, L'y');
  t.text.text = long_text;
  changed(object, t.text);
  EXPECT_EQ(t.getDisplayName(), std::wstring(99, L'x') + L"\U0001F600...");
}

TEST_F(TextInputTest, ADroppedTextFileBecomesTheText)
{
  EXPECT_TRUE(input(*place()).acceptsDroppedFile(L"/a/b.txt"));
  EXPECT_FALSE(input(*place(200, 210)).acceptsDroppedFile(L"/a/b.png"));
  auto object = place(300, 399);
  TestSupport::writeFile(dir / "title.txt", "こんにちは\n2行目");
  const std::wstring path = TestSupport::widePath(dir / "title.txt");
  EffectEvent::Argument a;
  a.pointer = const_cast<wchar_t*>(path.c_str());
  EXPECT_TRUE(send(object, Effect::kFileDropped, a));
  EXPECT_EQ(input(*object).text.text, L"こんにちは\n2行目");

  // a .txt dropped on the timeline becomes a text object holding the file's text
  const std::wstring effect = Effect::EffectService::Get()->getInputEffectName(path);
  ASSERT_EQ(effect, L"テキスト");
  Edit::EditCommand::createObject(effect, 3, 0, Edit::EditCommand::applyDroppedFile(path));
  ASSERT_EQ(scene().getLayerEntry(3).objects.size(), 1u);
  EXPECT_EQ(input(*scene().getLayerEntry(3).objects.front()).text.text, L"こんにちは\n2行目");

  Dialog::AnswerSeam boxes;
  const std::wstring missing = TestSupport::widePath(dir / "missing.txt");
  a.pointer = const_cast<wchar_t*>(missing.c_str());
  EXPECT_FALSE(send(object, Effect::kFileDropped, a));
  EXPECT_EQ(input(*object).text.text, L"こんにちは\n2行目") << "the old text stays";
  QCoreApplication::processEvents();
  const auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, L"ファイルの読み込みに失敗しました");
}

TEST_F(TextInputTest, AProjectWithAnOverLongTextLoadsWithTheTextCut)
{
  const std::wstring path = TestSupport::widePath(dir / "long.tvp2");
  {
    Edit::Project project;
    auto object = project.getOrCreateScene(0)->createLayerObject(L"テキスト", 0, 0, 99);
    input(*object).text.text = L"short-marker";
    project.saveProjectFile(path);
  }
  const std::string longText(Effect::EffectItemText::kMaxLength + 1000, 'x');
  TestSupport::writeFile(dir / "long.tvp2", TestSupport::replaceOnce(TestSupport::readFile(dir / "long.tvp2"),
                                                                     "=short-marker", "=" + longText));
  TestSupport::LogCapture log;
  Edit::Project project;
  ASSERT_TRUE(project.loadProjectFile(path));
  const auto& objects = project.getOrCreateScene(0)->getLayerEntry(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(input(*objects.front()).text.text, std::wstring(Effect::EffectItemText::kMaxLength, L'x'));
  auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "text too long, cut to 4194304 characters");
  // A text file dropped on the object is cut the same way.
  log.clear();
  auto dropped = place(300, 399);
  TestSupport::writeFile(dir / "long.txt", longText);
  const std::wstring file = TestSupport::widePath(dir / "long.txt");
  EffectEvent::Argument a;
  a.pointer = const_cast<wchar_t*>(file.c_str());
  EXPECT_TRUE(send(dropped, Effect::kFileDropped, a));
  EXPECT_EQ(input(*dropped).text.text.size(), Effect::EffectItemText::kMaxLength);
  warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::TextInput::itemEvent");
}

TEST_F(TextInputTest, TheObjectLengthFollowsTheTimeTheTextNeeds)
{
  auto object = place(10, 99);
  Effect::TextInput& t = input(*object);
  t.text.text = L"abcde<w1>";
  for (auto& p : t.displaySpeed.points)
    p = 1000; // 10 characters a second (step 0.01)
  t.fitObject.value = 1;
  // 5 characters at 10 a second and a wait of 1 s: 1.5 s, 45 frames at 30 fps
  EXPECT_TRUE(changed(object, t.fitObject));
  EXPECT_EQ(object->startFrame, 10);
  EXPECT_EQ(object->endFrame, 54);
  // dragging the start fits again, anchored at the end
  EffectEvent::Argument old;
  old.integer = 10;
  object->startFrame = 20;
  EXPECT_TRUE(send(object, Effect::kStartFrameMoved, old));
  EXPECT_EQ(object->endFrame - object->startFrame + 1, 45);
  EXPECT_EQ(object->endFrame, 54);
  // a huge wait asks for more than a timeline holds: clamped, no overflow
  t.text.text = L"a<w100000000000000000000000000000>";
  EXPECT_TRUE(changed(object, t.text));
  EXPECT_GT(object->endFrame, object->startFrame);
  // a moving display speed leaves the length alone
  t.text.text = L"abc";
  const int end = object->endFrame;
  t.displaySpeed.setMovement(Effect::EffectService::findMovementDefine(L"直線移動")->movement.get());
  EXPECT_FALSE(changed(object, t.text));
  EXPECT_EQ(object->endFrame, end);
}

TEST(TextInputScript, BlocksAreFoundAsThePatternFindsThem)
{
  using namespace std::string_literals;
  const std::wstring cases[] = {
      L"<?a?>x<?b?>", // two blocks, not one spanning both
      L"<??>",
      L"<?>",
      L"<?>?>",
      L"<<??>>",
      L"?><?a",
      L"<?a<?b?>c?>",
      L"<?a"s + L'\0' + L"?><?b?>",
      L"<?"s + L'\0' + L"<?x?>",
      L"",
      L"<?",
      L"?>",
  };
  for (const std::wstring& text : cases)
    EXPECT_EQ(scriptBlocks(text), scriptBlocksByPattern(text)) << System::wideToUtf8(text);
  // and every short text of these characters
  const wchar_t alphabet[] = {L'<', L'?', L'>', L'a', L'\0'};
  uint64_t state = 1;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return size_t(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    std::wstring text;
    for (size_t n = 0, length = next() % 12; n < length; ++n)
      text += alphabet[next() % 5];
    ASSERT_EQ(scriptBlocks(text), scriptBlocksByPattern(text)) << round;
  }
}

TEST(TextInputScript, AMegabyteOfOpenBlocksIsReadInOnePass)
{
  // an open block as long as the text, and a million opened blocks (the pattern ran out of stack
  // on the first and read the rest of the text again for each of the second)
  EXPECT_TRUE(scriptBlocks(L"<?" + std::wstring(1 << 20, L'a')).empty());
  std::wstring opened;
  for (int i = 0; i < (1 << 19); ++i)
    opened += L"<?";
  EXPECT_TRUE(scriptBlocks(opened).empty());
  EXPECT_EQ(scriptBlocks(opened + L"?>"), (Blocks{{0, opened.size() + 2}}));
  EXPECT_EQ(scriptBlocks(L"<?" + std::wstring(1 << 20, L'a') + L"?>").size(), 1u);
}

namespace {

// Stands in for the script engine: "=x" prints x with each "[" as "<?", each "|" as "?>", each "{"
// as "<" and each "}" as "?", "#" prints the number of blocks run so far, any other script prints
// nothing. Keeps the scripts in the order they ran.
struct BlockRuns {
  std::vector<std::wstring> scripts;
  Effect::TextInput::BlockRunner runner()
  {
    return [this](const std::wstring& script) {
      scripts.push_back(script);
      if (script == L"#")
        return std::to_wstring(scripts.size());
      if (script.empty() || script[0] != L'=')
        return std::wstring();
      std::wstring printed = script.substr(1);
      System::replaceAll(printed, L"[", L"<?");
      System::replaceAll(printed, L"|", L"?>");
      System::replaceAll(printed, L"{", L"<");
      System::replaceAll(printed, L"}", L"?");
      return printed;
    };
  }
};

std::vector<std::wstring> scriptsOf(const std::wstring& text)
{
  std::vector<std::wstring> scripts;
  for (const auto& [start, end] : scriptBlocks(text))
    scripts.push_back(text.substr(start + 2, end - start - 4));
  return scripts;
}

} // namespace

TEST(TextInputScript, BlocksAreReplacedByWhatTheyPrint)
{
  using namespace std::string_literals;
  const struct {
    std::wstring text, shown;
  } cases[] = {
      {L"", L""},
      {L"plain", L"plain"},
      {L"a<?=1?>b<?=2?>c", L"a1b2c"},
      {L"<?x?>", L""},
      {L"<?>?>", L""},
      // every occurrence of a block's text shows what its first run printed; each block still runs
      {L"<?#?>,<?#?>,<?=x?>,<?#?>", L"1,1,x,1"},
      // a later block's text printed by an earlier block is replaced too, an earlier one's is not
      {L"<?=[=y|?>;<?=y?>", L"y;y"},
      {L"<?=<?=y|?>;<?=y?>", L"y;y"},
      {L"<?=y?>;<?=[=y|?>", L"y;<?=y?>"},
      // marks that meet once a block is replaced make a block that a later one replaces
      {L"<<?\?>?=z?>;<?=z?>", L"z;z"},
      {L"<<?=?=w|?>;<?=w?>", L"w;w"},
      // marks that a later run of a printed text makes with the text after it
      {L"<?={?><?x?><?={?>?x?>", L"<"},
      // blocks printing marks, many of them
      {L"<?=[?>a<?=[?>b<?=|?>c<?=[?>", L"<?a<?b?>c<?"},
      // the first "?>" ends a block; a later block equal to the end of it takes that end
      {L"<?a<?=b?>c?>", L"c?>"},
      {L"<?=b?>;<?a<?=b?>", L"b;<?ab"},
      // open blocks and blocks across a NUL stay as written
      {L"x<?=1", L"x<?=1"},
      {L"<?=1?>x<?=2", L"1x<?=2"},
      {L"<?=a"s + L'\0' + L"?><?=b?>", L"<?=a"s + L'\0' + L"?>b"},
  };
  for (const auto& c : cases) {
    BlockRuns runs;
    EXPECT_EQ(Effect::TextInput::expandBlocks(c.text, runs.runner()), c.shown) << System::wideToUtf8(c.text);
    EXPECT_EQ(runs.scripts, scriptsOf(c.text)) << System::wideToUtf8(c.text);
  }
}

namespace {

// Each block's text replaced everywhere in the text as it stands, one block after the other:
// the reference for short texts.
std::wstring expandedByReplacing(const std::wstring& text, const Effect::TextInput::BlockRunner& run)
{
  std::wstring shown = text;
  for (const auto& [start, end] : scriptBlocks(text))
    System::replaceAll(shown, text.substr(start, end - start), run(text.substr(start + 2, end - start - 4)));
  return shown;
}

} // namespace

TEST(TextInputScript, ExpansionInOnePassShowsWhatReplacingBlockByBlockShows)
{
  // short texts of pieces that make blocks, blocks that print blocks or marks, and NULs
  using namespace std::string_literals;
  const std::wstring pieces[] = {L"<?", L"?>", L"?>", L"<?=", L"<?=", L"<?=", L"<", L"?",
                                 L"a",  L"#",  L"[",  L"|",   L"|",   L"{",   L"}", L"\0"s};
  uint64_t state = 7;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return size_t(state >> 33);
  };
  for (int round = 0; round < 200000; ++round) {
    std::wstring text;
    for (size_t n = 0, length = next() % (round % 2 ? 12 : 24); n < length; ++n)
      text += pieces[next() % std::size(pieces)];
    BlockRuns once, reference;
    ASSERT_EQ(Effect::TextInput::expandBlocks(text, once.runner()), expandedByReplacing(text, reference.runner()))
        << round << " " << System::wideToUtf8(text);
    ASSERT_EQ(once.scripts, reference.scripts) << round;
  }
}

TEST(TextInputScript, AHundredThousandBlocksAndAMillionEmptyOnesExpand)
{
  std::wstring text, shown;
  for (int i = 0; i < 100000; ++i) {
    text += L"<?=" + std::to_wstring(i) + L"?>,";
    shown += std::to_wstring(i) + L",";
  }
  BlockRuns runs;
  EXPECT_EQ(Effect::TextInput::expandBlocks(text, runs.runner()), shown);
  EXPECT_EQ(runs.scripts.size(), 100000u);

  std::wstring empty;
  for (int i = 0; i < 1000000; ++i)
    empty += L"<?\?>";
  size_t ran = 0;
  EXPECT_EQ(Effect::TextInput::expandBlocks(empty + L"x",
                                            [&](const std::wstring&) {
                                              ++ran;
                                              return std::wstring();
                                            }),
            L"x");
  EXPECT_EQ(ran, 1000000u);
}

TEST(TextInputScript, AnExpandedTextIsCutToTheLongestText)
{
  constexpr size_t max = Effect::EffectItemText::kMaxLength;
  TestSupport::LogCapture log;
  // five blocks, each printing a little more than a quarter of the longest text; and the same
  // with "<?" in front of what they print, which is replaced block by block as the text stands
  for (const std::wstring head : {L"", L"<?"}) {
    std::wstring text;
    for (int i = 0; i < 5; ++i)
      text += L"<?" + std::to_wstring(i) + L"?>";
    const std::wstring shown = Effect::TextInput::expandBlocks(
        text, [&](const std::wstring&) { return head + std::wstring(max / 4 + 1, L'a'); });
    EXPECT_EQ(shown.size(), max);
    EXPECT_EQ(shown.substr(0, head.size() + 1), head + L"a");
  }
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].place, "Effect::TextInput::expandText");
  EXPECT_EQ(warnings[0].text, "text too long, cut to 4194304 characters");
}
