// Script files and their headers: how a file splits into scripts, the item each header directive
// makes (kind, variable key, default), header errors, and instances sharing a script.
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "RegistryFixture.h"
#include "TestSupport.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Script/ScriptEffects.h"
#include "LogCapture.h"
#include "Render/ObjectContext.h"
#include "System/Text.h"

#include "Plugin/Script/ScriptService.h"

namespace {

// The registry with the script engines (a header chooses its engine while it is read).
class ScriptRegistry : public EffectTest::RegistryFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    RegistryFixture::SetUp();
  }
  void TearDown() override
  {
    RegistryFixture::TearDown();
    Plugin::ScriptService::release();
  }

  // A text object in a scene of its own, at frame 0.
  struct Text {
    std::shared_ptr<Effect::TextInput> effect;
    Edit::Scene scene{1, 0};
    Render::ObjectContext context;
  };
  std::unique_ptr<Text> textObject()
  {
    auto t = std::make_unique<Text>();
    t->effect = std::dynamic_pointer_cast<Effect::TextInput>(registry->createEffect(L"テキスト"));
    t->context.scene = &t->scene;
    t->context.object = std::make_shared<Edit::Object>(0, 0, 99);
    return t;
  }
};

std::shared_ptr<Effect::ScriptFilter> loadFilter(const std::string& text, const std::string* engine = nullptr)
{
  auto effect = std::make_shared<Effect::ScriptFilter>(L"s");
  effect->loadScript({L"s", text}, L"/tmp", nullptr, engine);
  return effect;
}

struct DirectiveCase {
  const char* line;
  const char* key;
  Effect::EffectItemKind kind;
  const wchar_t* label;
  const char* value; // the item's text form
};

} // namespace

TEST_F(ScriptRegistry, EachHeaderDirectiveMakesItsItemUnderItsKey)
{
  using K = Effect::EffectItemKind;
  const DirectiveCase cases[] = {
      {"--track0:X,-100,100,0", "track0", K::Number, L"X", "0.0"},
      {"--track@r:Radius,0,500,100,1", "@local r", K::Number, L"Radius", "100"},
      {"--trackX:T,0,10,2.5,0.01", "trackX", K::Number, L"T", "2.50"},
      {"--track0:X,10,100,0", "track0", K::Number, L"X", "10.0"},      // the default is kept in the range,
      {"--track0:X,100,-100,500", "track0", K::Number, L"X", "100.0"}, // also in one written backwards
      {"--track0:X,1e12,10,20", "track0", K::Number, L"X", "20.0"},    // a range beyond what is held
      {"--track0:X,0,10,7,5", "track0", K::Number, L"X", "7"},         // a step above 1 counts in units
      {"--track0:X,0,10,0.6,0.3", "track0", K::Number, L"X", "0.6"},   // and one of 0.3 in tenths
      {"--check@flag:Use,true", "@local flag", K::Check, L"Use", "1"},
      {"--check@n:Use,1", "@local n", K::CheckInteger, L"Use", "1"},
      {"--check0:Use,0", "check0", K::Check, L"Use", "0"},
      {"--color:0xff0000", "@local color", K::Color, L"色", "ff0000"},
      {"--color@c:Line,nil", "@local c", K::OptionalColor, L"Line", ""},
      {"--color@c2:Line,", "@local c2", K::OptionalColor, L"Line", ""},
      {"--file:", "@local file", K::File, L"ファイル", ""},
      {"--file@f:Image", "@local f", K::File, L"Image", ""},
      {"--value@p:Points,{0,0,100,0}", "@local p", K::String2, L"Points", "0,0,100,0"},
      {"--value@s:Name,\"a b\"", "@local s", K::ScriptString, L"Name", "a b"},
      {"--value@n:N,10*2", "@local n", K::String, L"N", "10*2"},
      {"--text@t:Caption,one\\ntwo", "@local t", K::Text, L"Caption", nullptr},
      {"--select@m:Mode=1,Off=0,On=1,Both=2", "@local m", K::Select, L"Mode", "On"},
      {"--select@m:Mode=5,A=1,B=2", "@local m", K::Select, L"Mode", "A"},
      {"--data@buf:16", "data.buf", K::Data, L"data.buf", nullptr},
      {"--group:Shape,false", "group.0Shape", K::GroupLabel, L"Shape", nullptr},
      {"--param:speed=1.5;", "speed", K::String, L"speed", "1.5"},
      {"--dialog:Size,local size=10;", "size", K::String, L"Size", "10"},
      {"--dialog:Colour/col,col=\"0x00ff00\";", "@col", K::Color, L"Colour", "00ff00"},
      {"--dialog:On/chk,on=1;", "@on", K::CheckInteger, L"On", "1"},
  };
  for (const DirectiveCase& c : cases) {
    SCOPED_TRACE(c.line);
    auto effect = loadFilter(std::string(c.line) + "\n");
    ASSERT_EQ(effect->items.size(), 1u);
    Effect::EffectItem* item = effect->findScriptItem(c.key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item, effect->items[0]);
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->name, c.label);
    if (c.value) {
      EXPECT_EQ(item->toString(), c.value);
    }
  }

  // Fields the text form does not show.
  auto track = loadFilter("--track0:X,-100,100,0\n--track@r:R,0,500,100,1\n");
  auto* x = static_cast<Effect::EffectItemNumber*>(track->findScriptItem("track0"));
  EXPECT_EQ(x->minimum, -1000);
  EXPECT_EQ(x->maximum, 1000);
  EXPECT_EQ(x->scale, 10); // an empty step is 0.1
  EXPECT_EQ(static_cast<Effect::EffectItemNumber*>(track->findScriptItem("@local r"))->scale, 1);
  EXPECT_EQ(track->getTrackItem(0), x);
  EXPECT_EQ(track->getTrackItem(1), nullptr);
  auto backwardsFilter = loadFilter("--track0:X,100,-100,0\n");
  auto backwards = static_cast<Effect::EffectItemNumber*>(backwardsFilter->items[0]);
  EXPECT_EQ(backwards->minimum, -1000);
  EXPECT_EQ(backwards->maximum, 1000);
  auto text = loadFilter("--text@t:Caption,one\\ntwo;three\n");
  EXPECT_EQ(static_cast<Effect::EffectItemText*>(text->items[0])->text, L"one\ntwo");
  auto data = loadFilter("--data@buf:16\n--data@none:0\n");
  ASSERT_EQ(data->items.size(), 1u);
  EXPECT_EQ(static_cast<Effect::EffectItemData*>(data->items[0])->bytes.size(), 16u);
  auto group = loadFilter("--track0:X,0,1,0\n--group:G,false\n--group:H,true\n");
  EXPECT_TRUE(group->findScriptItem("group.1G")->folded);
  EXPECT_FALSE(group->findScriptItem("group.2H")->folded);
}

TEST_F(ScriptRegistry, HeaderLinesAreReadInOrderAcrossTheWholeText)
{
  // Every "--" line counts, shader blocks are skipped, plain comments and a blank after the
  // dashes are no directives; several entries of one dialog line each make an item.
  auto effect = loadFilter("--information:Info: text\r\n"
                           "obj.ox = 1\r\n"
                           "-- track1:Not,0,1,0\r\n"
                           "--[[pixelshader@p:\r\n--track2:Hidden,0,1,0\r\n]]\r\n"
                           "--dialog:Size,local size=10;Colour/col,col=0x00ff00;\r\n"
                           "--track0:Late,0,1,0\r\n");
  ASSERT_EQ(effect->items.size(), 3u);
  EXPECT_EQ(effect->items[0], effect->findScriptItem("size"));
  EXPECT_EQ(effect->items[1], effect->findScriptItem("@col"));
  EXPECT_EQ(effect->items[2], effect->findScriptItem("track0"));
  EXPECT_EQ(effect->getScriptResource()->information, L"Info: text");

  // The same key twice: both items are shown, the first answers for the key.
  auto twice = loadFilter("--track0:A,0,1,0\n--track0:B,0,1,0\n");
  ASSERT_EQ(twice->items.size(), 2u);
  EXPECT_EQ(twice->findScriptItem("track0")->name, L"A");

  // A --label line changes the menu group only when a target is given.
  std::wstring label = L"sub";
  auto labelled = std::make_shared<Effect::ScriptFilter>(L"l");
  labelled->loadScript({L"l", "--label:Group\\Inner\n"}, L"/tmp", &label, nullptr);
  EXPECT_EQ(label, L"Group\\Inner");
}

TEST_F(ScriptRegistry, AHeaderErrorKeepsTheItemsBeforeIt)
{
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"--track0:X,0,1,0\n--check0:Use,true\n--track1:Y,0,1,0\n", "invalid stoi argument"},
      {"--track0:X,0,1,0\n--track1:Y,low,1,0\n", "invalid stod argument"},
      {"--track0:X,0,1,0\n--data@d:2000\n", "invalid data size"},
      {"--track0:X,0,1,0\n--color@c:C,zz\n", "invalid stoi argument"},
      {"--track0:X,0,1,0\n--track1:Y,0,1,0,0\n", "invalid track step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestSupport::LogCapture log;
    auto effect = loadFilter(c.text);
    EXPECT_EQ(effect->items.size(), 1u);
    const auto warnings = log.at("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Effect::ScriptEffect::makeScriptParams");
    EXPECT_EQ(warnings[0].text, std::string("script params load faild [s]\n") + c.message);
  }
}

TEST_F(ScriptRegistry, AHeaderWithMoreLocalsThanLuaAllowsIsWarnedAbout)
{
  // A script's main function holds 200 locals (both engines): 200 "@local" items still run.
  for (const int count : {200, 201}) {
    SCOPED_TRACE(count);
    std::string text = "--track0:X,0,1,0\n--param:g=1;\n";
    for (int i = 0; i < count; ++i)
      text += "--value@v" + std::to_string(i) + ":V," + std::to_string(i) + "\n";
    TestSupport::LogCapture log;
    auto effect = loadFilter(text);
    EXPECT_EQ(effect->items.size(), size_t(count) + 2);
    const auto warnings = log.at("WARN");
    if (count == 200) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Effect::ScriptEffect::makeScriptParams");
    EXPECT_EQ(warnings[0].text, "script params load faild [s]\ntoo many local variables (201 @local items; a script's "
                                "main function holds at most 200)");
  }
}

TEST_F(ScriptRegistry, ScriptFilesSplitAtSectionLines)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "@effects.anm2", "ignored\n@A\n--track0:X,0,1,0\r\nbody A\n@   \ndropped\n@ B \nbody B");
  auto scripts = Effect::ScriptFileParser::loadScriptFile(TestSupport::widePath(dir / "@effects.anm2"), false, false);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].name, L"A@effects");
  EXPECT_EQ(scripts[0].text, "--track0:X,0,1,0\r\nbody A\n");
  EXPECT_EQ(scripts[1].name, L"B@effects");
  EXPECT_EQ(scripts[1].text, "body B");

  // The installation's own files are always split, with no suffix; a plain file is one script.
  TestSupport::writeFile(dir / "script.anm2", "@blur\nx\n");
  scripts = Effect::ScriptFileParser::loadScriptFile(TestSupport::widePath(dir / "script.anm2"), false, true);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].name, L"blur");
  TestSupport::writeFile(dir / "one.anm2", "@blur\nx\n");
  scripts = Effect::ScriptFileParser::loadScriptFile(TestSupport::widePath(dir / "one.anm2"), false, false);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].name, L"one");
  EXPECT_EQ(scripts[0].text, "@blur\nx\n");

  // A legacy file in the ANSI code page arrives as UTF-8.
  TestSupport::writeFile(dir / "old.anm", System::wideToAnsi(L"--track0:速さ,0,10,1\n"));
  scripts = Effect::ScriptFileParser::loadScriptFile(TestSupport::widePath(dir / "old.anm"), true, false);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].text, "--track0:速さ,0,10,1\n");

  TestSupport::LogCapture log;
  EXPECT_TRUE(
      Effect::ScriptFileParser::loadScriptFile(TestSupport::widePath(dir / "missing.anm2"), false, false).empty());
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::ScriptFileParser::loadScriptFile");
  EXPECT_EQ(warnings[0].text.rfind("script file load faild.\n", 0), 0u);
}

TEST_F(ScriptRegistry, InstancesShareTheScriptAndOwnTheirValues)
{
  auto prototype = loadFilter("--track0:X,-100,100,0\n--value@p:P,{0,0,50,50}\n");
  std::shared_ptr<Effect::EffectBase> a = prototype->create();
  std::shared_ptr<Effect::EffectBase> b = prototype->create();
  b->shareResource(*prototype); // as the registry does after create(): no second set of items
  auto& sa = static_cast<Effect::ScriptFilter&>(*a);
  auto& sb = static_cast<Effect::ScriptFilter&>(*b);
  ASSERT_EQ(sb.items.size(), 2u);
  EXPECT_EQ(sa.getScriptResource(), prototype->getScriptResource());
  EXPECT_EQ(std::wstring(sa.displayName), L"s");
  sa.getTrackItem(0)->setValue(42, 0);
  EXPECT_EQ(sb.getTrackItem(0)->valueAt(0), 0);
  EXPECT_EQ(prototype->getTrackItem(0)->valueAt(0), 0);
  prototype->setScriptText({L"s", "obj.ox = 5\n"});
  EXPECT_EQ(sb.getScriptResource()->text, "obj.ox = 5\n");
  EXPECT_EQ(sb.items.size(), 2u);

  // Table values are written with two decimals.
  EXPECT_EQ(sa.readValueList("p"), (std::vector<float>{0, 0, 50, 50}));
  sa.writeValueList("p", {0, 0, 60, 50.5f});
  EXPECT_EQ(sa.findScriptItem("@local p")->toString(), "0.00,0.00,60.00,50.50");
  EXPECT_TRUE(sa.readValueList("track0").empty());
}

TEST_F(ScriptRegistry, AScriptFilterTakesADroppedFileInItsFirstFileItem)
{
  auto none = loadFilter("--track0:X,0,1,0\n");
  EXPECT_FALSE(none->acceptsDroppedFile(L"/tmp/a.png"));
  Effect::EffectEvent drop;
  drop.code = 2;
  drop.argument.pointer = const_cast<wchar_t*>(L"/tmp/a.png");
  EXPECT_FALSE(none->itemEvent(drop));

  auto two = loadFilter("--file@a:A\n--file@b:B\n");
  EXPECT_TRUE(two->acceptsDroppedFile(L"/tmp/any.xyz"));
  EXPECT_TRUE(two->itemEvent(drop));
  EXPECT_EQ(*two->findScriptItem("@local a")->getFilePath(), L"/tmp/a.png");
  EXPECT_EQ(*two->findScriptItem("@local b")->getFilePath(), L"");
  Effect::EffectEvent other;
  other.code = 7;
  EXPECT_FALSE(two->itemEvent(other));
}

TEST_F(ScriptRegistry, MovementHeaderLinesSetTheMovementFields)
{
  Effect::ScriptMovement movement(L"m");
  movement.loadScript({L"m", "--twopoint\n--speed:1,0\n--param:15\n--param:2.5,ignored\n--param:\n"
                             "--[[\n--timecontrol\n]]\n--information:About\n"},
                      L"/tmp", nullptr, nullptr);
  EXPECT_EQ(std::wstring(movement.name), L"m");
  EXPECT_EQ(movement.sections, 2);
  EXPECT_EQ(movement.acceleration, 1);
  EXPECT_EQ(movement.deceleration, 0);
  EXPECT_EQ(movement.defaultParameters, (std::vector<double>{15, 2.5, 0}));
  EXPECT_EQ(movement.offersCurve, 0);
  EXPECT_EQ(movement.anchorAnywhere, 1);
  EXPECT_EQ(movement.getScriptInfo()->information, L"About");

  Effect::ScriptMovement timed(L"t");
  timed.loadScript({L"t", "--timecontrol\n"}, L"/tmp", nullptr, nullptr);
  EXPECT_EQ(timed.offersCurve, 1);
  EXPECT_EQ(timed.anchorAnywhere, 0);
  EXPECT_EQ(timed.sections, 0);
  EXPECT_EQ(timed.acceleration, -1);
}

// Under a decimal comma a header still reads decimal points, and table values write them.
TEST_F(ScriptRegistry, HeaderNumbersIgnoreTheLocale)
{
  TestSupport::TempDir locales;
  const std::string command = "localedef -c -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "no de_DE locale could be generated";
  const char* previousPath = std::getenv("LOCPATH");
  setenv("LOCPATH", locales.path().c_str(), 1);
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "the generated locale does not load";
  auto effect = loadFilter("--track0:X,-0.5,2.5,1.25,0.01\n--value@p:P,{1.5,2.25}\n");
  std::vector<float> values = effect->readValueList("p");
  effect->writeValueList("p", {0.5f, 1.25f});
  const std::string written = effect->findScriptItem("@local p")->toString();
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (previousPath)
    setenv("LOCPATH", previousPath, 1);
  else
    unsetenv("LOCPATH");
  auto* x = effect->getTrackItem(0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->minimum, -50);
  EXPECT_EQ(x->maximum, 250);
  EXPECT_EQ(x->defaultValue, 125);
  EXPECT_EQ(values, (std::vector<float>{1.5f, 2.25f}));
  EXPECT_EQ(written, "0.50,1.25");
}

// Script blocks of a text object print into the text; they run as document code.
TEST_F(ScriptRegistry, TextScriptBlocksPrintIntoTheText)
{
  const auto object = textObject();
  ASSERT_TRUE(object->effect);
  Effect::TextInput& text = *object->effect;
  Render::ObjectContext& context = object->context;
  text.text.text = L"a<?mes('b')?>c<?=1+2?>d<?=1+2?>";
  EXPECT_EQ(text.expandText(context), L"abc3d3");
  TestSupport::LogCapture log;
  text.text.text = L"x<?io.write('no')?>y";
  EXPECT_EQ(text.expandText(context), L"xy");
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::TextInput::expandScript");
}

// Blocks whose scripts print marks: what they print stands in the text, and a block's text that
// the printing makes is replaced by that block's run; the same at every frame.
TEST_F(ScriptRegistry, TextScriptBlocksThatPrintMarksShowWhatTheyPrint)
{
  const auto object = textObject();
  ASSERT_TRUE(object->effect);
  Effect::TextInput& text = *object->effect;
  Render::ObjectContext& context = object->context;
  const struct {
    const wchar_t* text;
    const wchar_t* shown;
    size_t warnings;
  } cases[] = {
      {L"<?mes(\"<?\")?>x<?mes(\"<?\")?>", L"<?x<?", 0},
      {L"<?mes(\"<?\")--1?><?mes(\"<?\")--2?>", L"<?<?", 0},
      {L"<?mes(\"?\" .. \">\")?>a<?mes(\"<?\")--1?>b", L"?>a<?b", 0},
      {L"<?mes(\"a\") mes(\"b\")?>", L"ab", 0},
      // a printed block's text is replaced by the later block of that text
      {L"<?mes(\"<?=1?\" .. \">\")?>;<?=1?>", L"1;1", 0},
      // printed marks that meet the text beside them make a block's text
      {L"<?mes(\"<\")?>?=2?>;<?=2?>", L"2;2", 0},
      // ... which is not run when no block of the text has that text
      {L"<?mes(\"<\")?>?mes('q')?>", L"<?mes('q')?>", 0},
      // the first "?>" ends a block, inside a string too: that block fails and shows nothing
      {L"<?mes(\"<?mes(1)?>\")?>|<?mes(1)?>", L"\")?>|1", 1},
  };
  for (const auto& c : cases) {
    text.text.text = c.text;
    for (int frame = 0; frame < 2; ++frame) {
      context.frame = context.time = frame;
      TestSupport::LogCapture log;
      EXPECT_EQ(text.expandText(context), c.shown) << System::wideToUtf8(c.text);
      EXPECT_EQ(log.at("WARN").size(), c.warnings) << System::wideToUtf8(c.text);
    }
  }
}

// A caption is the item's key in the file: one the file could not give back is left out with a
// warning, and the rest of the effect is still written.
TEST_F(ScriptRegistry, ItemsWhoseCaptionsWouldNotReadBackAreLeftOutOfTheFile)
{
  auto effect = loadFilter("--track0:a=b,0,100,5,1\n--track1:;c,0,100,6,1\n--value@s:[x,\"1]\"\n"
                           "--track2:kept,0,100,7,1\n");
  ASSERT_EQ(effect->items.size(), 4u);
  TestSupport::LogCapture log;
  std::string text;
  EXPECT_EQ(TestSupport::exceptionText([&] { text = sectionText(*effect); }), "");
  EXPECT_NE(text.find("\r\nkept=7\r\n"), std::string::npos) << text;
  for (const char* lost : {"a=b", ";c", "[x"})
    EXPECT_EQ(text.find(lost), std::string::npos) << lost << " in " << text;
  EXPECT_EQ(log.at("WARN").size(), 3u);
}
