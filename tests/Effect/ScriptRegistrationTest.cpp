// Scripts registered from the script folder: the trust list first, kinds in pattern order, the
// sub-folder as menu label, duplicates refused, a reload replacing texts only; script movements
// evaluated on a number item; the engine a header names; a script effect through an alias.
#include <algorithm>
#include <filesystem>

#include "RegistryFixture.h"
#include "TestSupport.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Movement/Movements.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Script/ScriptEffects.h"
#include "LogCapture.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Text.h"

namespace fs = std::filesystem;

namespace {

// Works on the real folder that `%Script%` expands to, emptied before and after each test. The
// order is fixed: write the script files, call start(), then look effects up, because constructing
// the service is what registers the scripts.
class ScriptFolder : public EffectTest::RegistryFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    RegistryFixture::SetUp();
    // Drops any registry the base fixture has set up, so that the one start() builds is the one
    // that reads the folder as the test has filled it.
    registry.reset();
    folder = fs::path(System::wideToUtf8(System::FileName::toExpandedPath(L"%Script%")));
    // Files left by an earlier run would register too and shift the order numbers the tests
    // compare; remove_all accepts a folder that does not exist.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Plugin::ModuleService::acquire();
    // Stands in for the trust question: it records every key it is asked about and refuses those
    // containing "untrusted". The lambda captures this fixture, so TearDown has to take it out
    // again.
    Plugin::ModuleService::setTrustDialog([this](bool, const std::wstring& key) {
      asked.push_back(key);
      return key.find(L"untrusted") == std::wstring::npos;
    });
  }
  // Undoes SetUp from the back: the registry goes while the module and script services are still
  // held, and the script service is released last, after the base fixture is down.
  void TearDown() override
  {
    registry.reset();
    Plugin::ModuleService::setTrustDialog({});
    Plugin::ModuleService::release();
    fs::remove_all(folder);
    RegistryFixture::TearDown();
    Plugin::ScriptService::release();
  }
  // Meant for one call per test: on a second call the new service would be constructed while the
  // old one is still alive.
  void start() { registry = std::make_unique<Effect::EffectService>(); }
  // Gives the registered prototype, not an instance, or null when the name is unknown or belongs
  // to something other than a script effect. The pointer is borrowed from the define, so it must
  // not be kept beyond the registry.
  Effect::ScriptEffect* script(const std::wstring& name)
  {
    Effect::EffectDefine* define = Effect::EffectService::findEffectDefine(name);
    return define ? dynamic_cast<Effect::ScriptEffect*>(define->getPrototype().get()) : nullptr;
  }

  fs::path folder;
  // Keys in the order the dialog was asked; a file in a sub-folder appears with a backslash, as in
  // `sub\inner.anm2`.
  std::vector<std::wstring> asked;
};

} // namespace

TEST_F(ScriptFolder, TrustedFilesOfTheFolderAndOneLevelOfSubFoldersRegister)
{
  TestSupport::writeFile(folder / "move.anm2", "--track0:X,-100,100,0\nobj.ox = obj.track0\n");
  TestSupport::writeFile(folder / "shape.obj2", "--information:A shape\n");
  TestSupport::writeFile(folder / "shape.obj", "-- the legacy twin of the same name\n");
  TestSupport::writeFile(folder / "untrusted.anm2", "obj.ox = 1\n");
  TestSupport::writeFile(folder / "wave.tra2", "--twopoint\nreturn 1\n");
  // The leading @ of the file name makes it split into the scripts fade@pack and spin@pack; the
  // --label line belongs to the fade section alone.
  TestSupport::writeFile(folder / "@pack.anm2", "@fade\n--label:Own\n@spin\n");
  TestSupport::writeFile(folder / "sub" / "inner.anm2", "\n");
  // Two levels down, so it must stay unregistered.
  TestSupport::writeFile(folder / "sub" / "deep" / "deeper.anm2", "\n");
  start();

  // Kinds in pattern order, files by name; the first script takes 91.
  EXPECT_EQ(registry->findEffect(L"shape").order, 91);
  // One file, two scripts, two order numbers: 92 and 93, which puts move at 94.
  EXPECT_EQ(registry->findEffect(L"fade@pack").order, 92);
  EXPECT_EQ(registry->findEffect(L"spin@pack").order, 93);
  EXPECT_EQ(registry->findEffect(L"move").order, 94);
  EXPECT_EQ(registry->findMovement(L"wave").order, 95);
  EXPECT_EQ(registry->findEffect(L"inner").order, 97); // 96 went to the refused legacy twin
  EXPECT_EQ(Effect::EffectService::findEffectDefine(L"untrusted"), nullptr);
  EXPECT_EQ(Effect::EffectService::findEffectDefine(L"deeper"), nullptr);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), L"sub\\inner.anm2"), 1);

  // The legacy twin is refused as a duplicate; the UTF-8 one stays on the default engine.
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_NE(boxes.calls()[0].text.find(L"Duplicate effects with the same key exist."), std::wstring::npos);
  EXPECT_EQ(script(L"shape")->getScriptResource()->engine->key, "luaJIT");
  // Shows that the .obj2 file won the name, since its twin would have been marked legacy.
  EXPECT_FALSE(script(L"shape")->getScriptResource()->legacy);
  EXPECT_TRUE(dynamic_cast<Effect::ScriptInput*>(script(L"shape")));

  // Labels: the class's category in the folder itself, the sub-folder's name below it, a
  // --label line over both.
  EXPECT_EQ(registry->findEffect(L"move").label, L"アニメーション効果");
  EXPECT_EQ(registry->findEffect(L"inner").label, L"sub");
  EXPECT_EQ(registry->findEffect(L"fade@pack").label, L"Own");
  EXPECT_EQ(script(L"move")->getScriptResource()->folder, System::utf8ToWide(folder.string()));

  auto rows = registry->getScriptInfoList();
  // Six scripts registered: fade@pack, spin@pack, move, inner, shape and wave. Refused and too
  // deeply nested files give no row, and shape is listed under its --information text instead of
  // its name.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], std::make_pair(std::wstring(L"fade@pack"), std::wstring(L"フィルタ効果")));
  EXPECT_EQ(rows[4], std::make_pair(std::wstring(L"A shape"), std::wstring(L"オブジェクト")));
  EXPECT_EQ(rows[5], std::make_pair(std::wstring(L"wave"), std::wstring(L"トラックバー")));

  // A reload replaces the texts of registered scripts only; items and new files wait for a start.
  auto instance = registry->createEffect(L"move");
  TestSupport::writeFile(folder / "move.anm2", "--track0:X,-100,100,0\n--track1:Y,0,1,0\nobj.oy = 1\n");
  TestSupport::writeFile(folder / "new.anm2", "\n");
  registry->loadScripts();
  EXPECT_EQ(script(L"move")->getScriptResource()->text, "--track0:X,-100,100,0\n--track1:Y,0,1,0\nobj.oy = 1\n");
  EXPECT_EQ(static_cast<Effect::ScriptEffect&>(*instance).getScriptResource()->text,
            script(L"move")->getScriptResource()->text);
  // Still one item, although the new text has two --track lines: the header is not read again.
  EXPECT_EQ(script(L"move")->items.size(), 1u);
  EXPECT_EQ(Effect::EffectService::findEffectDefine(L"new"), nullptr);
}

TEST_F(ScriptFolder, AHeaderChoosesItsEngine)
{
  start();
  const std::string lua = "lua";
  auto effect = std::make_shared<Effect::ScriptFilter>(L"e");
  // No engine is passed, so the header alone picks lua. The script is not legacy for that: the
  // flag goes with an engine passed by the caller, as the next case shows.
  effect->loadScript({L"e", "--script:lua\n"}, L"/tmp", nullptr, nullptr);
  EXPECT_EQ(effect->getScriptResource()->engine->key, "lua");
  EXPECT_FALSE(effect->getScriptResource()->legacy);

  auto legacy = std::make_shared<Effect::ScriptFilter>(L"l");
  legacy->loadScript({L"l", "\n"}, L"/tmp", nullptr, &lua);
  EXPECT_EQ(legacy->getScriptResource()->engine->key, "lua");
  EXPECT_TRUE(legacy->getScriptResource()->legacy);

  // An unknown engine is a header error; the registration's engine stays.
  TestSupport::LogCapture log;
  auto unknown = std::make_shared<Effect::ScriptFilter>(L"u");
  // Reading stops at the second line: track0 is kept and track1 is never made. Passing lua rather
  // than nothing tells the kept engine apart from the default luaJIT.
  unknown->loadScript({L"u", "--track0:X,0,1,0\n--script:nope\n--track1:Y,0,1,0\n"}, L"/tmp", nullptr, &lua);
  EXPECT_EQ(unknown->items.size(), 1u);
  EXPECT_EQ(unknown->getScriptResource()->engine->key, "lua");
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  // rfind from position 0 can only match at the start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(warnings[0].text.rfind("script params load faild [u]\nnot found script plugin.", 0), 0u);

  // スクリプト制御 runs on the default engine.
  auto* edit = script(L"スクリプト制御");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->getScriptResource()->engine->key, "luaJIT");
}

// The item asks its movement for a value and the movement runs its script, so 6 * 7 arrives as 42,
// well inside the item's range of -1000 to 1000.
TEST_F(ScriptFolder, AScriptMovementGivesTheScriptsNumberOrZero)
{
  start();
  Effect::ScriptMovement movement(L"m");
  movement.loadScript({L"m", "--speed:1,1\nreturn 6 * 7\n"}, L"/tmp", nullptr, nullptr);
  Effect::ItemList items;
  Effect::EffectItemNumber item(&items, L"X", 0, -1000, 1000, 0.1);
  item.setMovement(&movement);
  Edit::Scene scene(1, 0);
  auto object = std::make_shared<Edit::Object>(0, 0, 99);
  Render::ObjectContext context;
  context.scene = &scene;
  context.object = object;
  EXPECT_EQ(item.getValue(context), 42);

  TestSupport::LogCapture log;
  // Only the text is replaced, and the next getValue runs it. The Lua error does not leave
  // getValue as an exception: it turns into the value 0 and one warning.
  movement.setScriptText({L"m", "error('broken')\n"});
  EXPECT_EQ(item.getValue(context), 0);
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::ScriptMovement::getValue");
  EXPECT_EQ(warnings[0].text.rfind("script exception: ", 0), 0u);
  // The item was given the address of a local movement; this puts it back on the shared one that
  // does not move.
  item.setMovement(&Effect::Movements::noMove());
}

// Round trip through the alias text: set values on two script effects, write the object to memory,
// load it as a second object and compare.
TEST_F(ScriptFolder, AnAliasHoldsAScriptsValuesAndAScriptControlsTextAndReadsThemBack)
{
  TestSupport::writeFile(folder / "move.anm2", "--track0:X,-100,100,0\n--value@p:Points,{0,0}\n--text@t:Caption,a\n"
                                               "obj.ox = obj.track0\n");
  start();
  Edit::Scene scene(1, 0);
  auto object = scene.createLayerObject(L"図形", 0, 0, 9);
  ASSERT_TRUE(object);
  auto move = std::dynamic_pointer_cast<Effect::ScriptFilter>(registry->createEffect(L"move"));
  auto edit = std::dynamic_pointer_cast<Effect::ScriptEdit>(registry->createEffect(L"スクリプト制御"));
  ASSERT_TRUE(move && edit);
  move->getTrackItem(0)->setValue(42, 0);
  // Replaces the default of two numbers by three; the text is kept as given, braces included, and
  // is expected back in that form.
  move->findScriptItem("@local p")->fromString("{1,2,3}");
  auto& caption = dynamic_cast<Effect::EffectItemText&>(*move->findScriptItem("@local t"));
  // A line break, quotes, =, ; and brackets all mean something in an INI file, so they must be
  // escaped on writing and restored on reading.
  caption.text = L"line 1\nsay \"hi\" = ; [x]";
  // Adds a string that looks like a section header and a backslash at the very end of the value.
  edit->script.text = L"local a = \"[Object.1]\"\nobj.ox = obj.ox + 1 -- ; = \\";
  // The order matters below: move is looked up as the last effect but one of the copy, edit as the
  // last.
  object->chain.push_back(move);
  object->chain.push_back(edit);

  std::string text;
  {
    System::IniFile::Save save(text);
    save.writeSection("Object");
    object->writeFrameIniFile(save);
    object->writeFlagIniFile(save);
    object->writeEffectIniFile(save, "Object");
    save.close();
  }
  System::IniFile ini;
  ini.loadMemory(text);
  auto copy = scene.loadObjectAliasFile(ini, 1, 0, 9, false);
  ASSERT_TRUE(copy);
  // Equal lengths make the lookups from the end valid, whatever effects the object already had in
  // front.
  ASSERT_EQ(copy->chain.size(), object->chain.size());
  auto movedCopy = std::dynamic_pointer_cast<Effect::ScriptFilter>(copy->chain[object->chain.size() - 2]);
  auto editCopy = std::dynamic_pointer_cast<Effect::ScriptEdit>(copy->chain.back());
  ASSERT_TRUE(movedCopy && editCopy);
  // The script is found again by name and shares the registered one; the values are the alias's.
  EXPECT_EQ(movedCopy->getScriptResource(), move->getScriptResource());
  EXPECT_DOUBLE_EQ(movedCopy->getTrackItem(0)->valueAt(0), 42);
  EXPECT_EQ(movedCopy->findScriptItem("@local p")->toString(), "{1,2,3}");
  EXPECT_EQ(dynamic_cast<Effect::EffectItemText&>(*movedCopy->findScriptItem("@local t")).text, caption.text);
  EXPECT_EQ(editCopy->script.text, edit->script.text);
}
