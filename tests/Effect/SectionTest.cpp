// Effect sections through the ini store, defaults files, and the registration messages.
#include "RegistryFixture.h"

#include "Dialog/AnswerSeam.h"
#include "Effect/EffectBase.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Output/OutputEffects.h"
#include "LogCapture.h"
#include "System/Text.h"

using EffectTest::RegistryFixture;

namespace {

// Creates an effect through the registry and narrows it to T. The cast gives null when the name
// belongs to another class, and the tests dereference the result unchecked, so name and T must
// match.
template <class T>
std::shared_ptr<T> make(Effect::EffectService& registry, const wchar_t* name)
{
  return std::dynamic_pointer_cast<T>(registry.createEffect(name));
}

} // namespace

TEST_F(RegistryFixture, SectionsWriteFlagsThenEverySavedItemInOrder)
{
  auto output = make<Effect::MovieOutput>(*registry, L"映像再生");
  output->disabled = 1;
  output->locked = 1;
  // A start, an end, a movement name and its parameter make this a moving value. It must come back
  // in exactly this form, while the untouched Y is written as the single value 0.00.
  output->x.fromString("0.00,10.00,直線移動,1");
  output->alpha.hidden = 1;
  output->audioLabel.hidden = 1; // not saved, but its ".hide" line is
  // The list value is saved by its name, not its number: 12 appears below as 差分.
  output->blend.value = 12;
  const std::string text = sectionText(*output);
  // The order is the name, the flags that are set, then the items, each hidden one followed at
  // once by its own ".hide" line. Flags and marks that are 0 are left out, which is why loading
  // has to treat a missing key as 0.
  EXPECT_EQ(text, "effect.name=映像再生\r\neffect.disable=1\r\ndisplay.lock=1\r\n"
                  "X=0.00,10.00,直線移動,1\r\nY=0.00\r\nZ=0.00\r\nGroup=1\r\n中心X=0.00\r\n"
                  "中心Y=0.00\r\n中心Z=0.00\r\nX軸回転=0.00\r\nY軸回転=0.00\r\nZ軸回転=0.00\r\n"
                  "拡大率=100.000\r\n縦横比=0.000\r\n透明度=0.00\r\n透明度.hide=1\r\n"
                  "合成モード=差分\r\n音声.hide=1\r\n音量=100.00\r\n左右=0.00\r\n");

  auto back = make<Effect::MovieOutput>(*registry, L"映像再生");
  // Set beforehand so that the load has something to clear; the saved text holds no key for this
  // flag.
  back->folded = 1;
  // The text from sectionText has no header, so one is put in front for findSection to find.
  back->loadIniSectionParameter(parse("[s]\n" + text).findSection("s"));
  EXPECT_EQ(back->disabled, 1);
  EXPECT_EQ(back->folded, 0); // a missing key clears the flag
  EXPECT_EQ(back->locked, 1);
  for (size_t i = 0; i < back->items.size(); ++i) {
    EXPECT_TRUE(back->items[i]->equals(*output->items[i])) << i;
    EXPECT_EQ(back->items[i]->hidden, output->items[i]->hidden) << i;
  }
  EXPECT_EQ(sectionText(*back), text);
}

TEST_F(RegistryFixture, ABrokenValueIsLoggedAndTheRestIsRead)
{
  auto move = make<Effect::BasicMove>(*registry, L"座標");
  TestSupport::LogCapture log;
  // Three kinds of bad line are mixed with good ones: a number that can't be read, a movement name
  // nobody registered and a key no item has.
  move->loadIniSectionParameter(parse("[s]\neffect.name=座標\nX=1.00,oops,直線移動,0\n"
                                      "X.hide=1\nY=2.5\nZ=9,9,謎,0\nunknown=1\nGroup=0\n")
                                    .findSection("s"));
  // The 1.00 before the bad part is not kept either; X shows the same value as in a new effect.
  EXPECT_EQ(move->x.toString(), "0.00");
  // The hide mark is read on its own, even though the value beside it failed.
  EXPECT_EQ(move->x.hidden, 1);
  EXPECT_EQ(move->y.toString(), "2.50");
  EXPECT_EQ(move->z.toString(), "0.00");
  EXPECT_EQ(move->position.linked, 0);
  const auto warnings = log.at("WARN");
  // Only X and Z are reported. The unknown key passes silently, and Group=0 after it is still
  // applied.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].place, "Effect::EffectBase::loadIniSectionParameter");
  EXPECT_EQ(warnings[0].text, "stod");
  EXPECT_EQ(warnings[1].text.rfind("not found movement.", 0), 0u);
}

// Unlike a broken item value, which is logged and skipped, a broken flag throws out of the whole
// load. This holds for the effect's own flags and for an item's hide mark.
TEST_F(RegistryFixture, AFlagThatIsNoNumberFailsTheSection)
{
  auto move = make<Effect::BasicMove>(*registry, L"座標");
  EXPECT_THROW(move->loadIniSectionParameter(parse("[s]\neffect.disable=yes\n").findSection("s")), std::runtime_error);
  EXPECT_THROW(move->loadIniSectionParameter(parse("[s]\nX.hide=x\n").findSection("s")), std::runtime_error);
}

TEST_F(RegistryFixture, LegacySectionsMapOldNamesThroughTheRenameTable)
{
  auto move = make<Effect::BasicMove>(*registry, L"座標");
  TestSupport::LogCapture log;
  // Here track0 and track1 are the old names of X and Y, while Z is found under its current name.
  // The flag key starts with an underscore in this format.
  move->loadSvoSectionParameter(
      parse("[o]\n_name=座標\n_disable=1\ntrack0=12.5\ntrack1=x\nZ=3\nstray=1\n").findSection("o"));
  EXPECT_EQ(move->disabled, 1);
  EXPECT_EQ(move->x.toString(), "12.50");
  EXPECT_EQ(move->y.toString(), "0.00");
  EXPECT_EQ(move->z.toString(), "3.00");
  EXPECT_EQ(move->findLegacyItem(L"track1"), &move->y);
  EXPECT_EQ(move->findLegacyItem(L"stray"), nullptr);
  const auto warnings = log.at("WARN");
  // Only track1 is reported, under its old key. The stray key maps to no item and is passed over
  // without a warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "ini file effect parameter invalid. [座標](track1)");
}

TEST_F(RegistryFixture, PresetSectionsHoldOnlyTheCheckedItemsWithTheirHideMarks)
{
  auto scale = make<Effect::BasicScale>(*registry, L"拡大率");
  scale->x.hidden = 1; // not checked: neither its value nor its mark
  scale->y.hidden = 1;
  TestSupport::TempDir dir;
  const std::wstring path = System::utf8ToWide((dir / "p.ini").string());
  {
    System::IniFile::Save writer(path);
    // Each pair is an item name and whether it is checked.
    scale->saveIniSectionParameter(writer, {{L"拡大率", true}, {L"X", false}, {L"Y", true}});
    // Closed before the file is read back below.
    writer.close();
  }
  EXPECT_EQ(TestSupport::readFile(dir / "p.ini"), "effect.name=拡大率\r\n拡大率=100.000\r\nY=100.000\r\nY.hide=1\r\n");
}

TEST_F(RegistryFixture, DefaultsAreSavedAtomicallyAndLoadedOnce)
{
  Effect::EffectDefine& define = registry->findEffect(L"座標");
  EXPECT_EQ(define.getDefaultFilePath(), System::utf8ToWide((defaultFolder() / "座標.effect").string()));
  define.loadDefaultEffect(); // no file: nothing changes, but the flag is set
  EXPECT_TRUE(define.isDefaultsLoaded());

  auto effect = make<Effect::BasicMove>(*registry, L"座標");
  effect->x.fromString("25");
  // A null output means that only [Effect.0] is written.
  define.saveDefaultEffect(*effect, nullptr);
  // Saving drops the loaded flag, so the next load reads the new file.
  EXPECT_FALSE(define.isDefaultsLoaded());
  EXPECT_EQ(TestSupport::readFile(defaultFolder() / "座標.effect"),
            "[Effect.0]\r\neffect.name=座標\r\nX=25.00\r\nY=0.00\r\nZ=0.00\r\nGroup=1\r\n");
  size_t temporaries = 0; // the folder also holds the default palette
  for (const auto& entry : std::filesystem::directory_iterator(defaultFolder()))
    temporaries += entry.path().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(temporaries, 0u); // no temporary file left behind

  define.loadDefaultEffect();
  auto placed = registry->createEffect(L"座標");
  // Defaults reach a placed effect by copying the item data of the prototype, which the load has
  // filled.
  placed->setItemData(*define.getPrototype());
  EXPECT_EQ(dynamic_cast<Effect::BasicMove&>(*placed).x.toString(), "25.00");

  // Read once per run: a changed file is not read again until new defaults are saved.
  TestSupport::writeFile(defaultFolder() / "座標.effect", "[Effect.0]\nX=99\n");
  define.loadDefaultEffect();
  EXPECT_EQ(dynamic_cast<Effect::BasicMove&>(*define.getPrototype()).x.toString(), "25.00");

  // Another definition's effect is not saved here.
  auto other = registry->createEffect(L"回転");
  define.saveDefaultEffect(*other, nullptr);
  // The refused save leaves both the flag and the file as they were; an accepted one would have
  // cleared the flag.
  EXPECT_TRUE(define.isDefaultsLoaded());
  EXPECT_EQ(TestSupport::readFile(defaultFolder() / "座標.effect"), "[Effect.0]\nX=99\n");

  define.resetDefaultEffect();
  EXPECT_FALSE(std::filesystem::exists(defaultFolder() / "座標.effect"));
  EXPECT_EQ(dynamic_cast<Effect::BasicMove&>(*define.getPrototype()).x.toString(), "0.00");
}

TEST_F(RegistryFixture, AnInputsDefaultsMayNameItsOutput)
{
  Effect::EffectDefine& image = registry->findEffect(L"画像ファイル");
  TestSupport::writeFile(defaultFolder() / "画像ファイル.effect",
                         "[Effect.0]\neffect.name=画像ファイル\n連番ファイル=1\n"
                         "[Effect.1]\neffect.name=基本出力\nX=-5\n");
  // No load is called first: the file written above takes effect through these lookups.
  EXPECT_EQ(&registry->getOutputEffect(image), &registry->findEffect(L"基本出力"));
  EXPECT_EQ(dynamic_cast<Effect::SimpleOutput&>(*image.getDefaultOutput()).x.toString(), "-5");
  EXPECT_EQ(dynamic_cast<Effect::ImageLoad&>(*image.getPrototype()).sequence.value, 1);

  // Naming a filter leaves the media rule in force.
  Effect::EffectDefine& figure = registry->findEffect(L"図形");
  TestSupport::writeFile(defaultFolder() / "図形.effect",
                         "[Effect.0]\neffect.name=図形\n[Effect.1]\neffect.name=座標\n");
  EXPECT_EQ(&registry->getOutputEffect(figure), &registry->findEffect(L"標準描画"));
  EXPECT_EQ(figure.getDefaultOutput(), nullptr);

  // An output section without a name fails the load (once).
  Effect::EffectDefine& model = registry->findEffect(L"モデルファイル");
  TestSupport::writeFile(defaultFolder() / "モデルファイル.effect", "[Effect.0]\n[Effect.1]\nX=1\n");
  EXPECT_THROW(model.loadDefaultEffect(), std::runtime_error);
  // The failed attempt counts as the one read, so the same bad file does not throw again.
  EXPECT_NO_THROW(model.loadDefaultEffect());

  // Saving an input with its output writes both sections.
  auto movie = registry->createEffect(L"動画ファイル");
  auto output = registry->createEffect(L"映像再生");
  registry->findEffect(L"動画ファイル").saveDefaultEffect(*movie, output.get());
  const std::string saved = TestSupport::readFile(defaultFolder() / "動画ファイル.effect");
  EXPECT_NE(saved.find("[Effect.1]\r\neffect.name=映像再生\r\n"), std::string::npos);
}

TEST_F(RegistryFixture, PresetExclusionsStartFromSystemConf)
{
  EXPECT_EQ(registry->findEffect(L"標準描画").PresetExclude, L"X|Y");
  EXPECT_EQ(registry->findEffect(L"座標").PresetExclude, L"");
}

namespace {

// Keeps the name inherited from BasicMove, so its key collides with the 座標 already registered.
struct Duplicate : Effect::BasicMove {
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Duplicate>(); }
};
struct Failing : Effect::BasicMove {
  // Throws during construction, so registration fails before there is an object to ask for a name.
  Failing() { throw std::runtime_error("broken class"); }
  std::shared_ptr<EffectBase> create() override { return nullptr; }
};
struct Registered : Effect::BasicAngle {
  Registered() { displayName = L"登録後"; }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Registered>(); }
  void onRegistered() override { ++calls; }
  static inline int calls = 0;
};

} // namespace

TEST_F(RegistryFixture, RefusedAndFailingRegistrationsAreReported)
{
  Dialog::AnswerSeam seam;
  Effect::EffectDefine* first = &registry->findEffect(L"座標");
  const int counter = registry->getRegistrationCounter();
  EXPECT_EQ(registry->registerEffect<Duplicate>(), nullptr);
  EXPECT_EQ(&registry->findEffect(L"座標"), first);
  // With a counter of 40, Duplicate uses up 40 and leaves 41. Failing throws without taking a
  // number, so Registered gets 41 as its order.
  EXPECT_EQ(registry->getRegistrationCounter(), counter + 1); // the number stays used
  EXPECT_EQ(registry->registerEffect<Failing>(), nullptr);
  EXPECT_EQ(registry->getRegistrationCounter(), counter + 1);
  ASSERT_NE(registry->registerEffect<Registered>(), nullptr);
  EXPECT_EQ(registry->findEffect(L"登録後").order, counter + 1);
  EXPECT_EQ(Registered::calls, 1);
  const auto calls = seam.calls();
  // One message for each refused class and none for the successful one.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, L"Failed to register effect. [座標]\n\nDuplicate effects with the same key exist.");
  // The message names the C++ type instead of a display name. Only its two ends are compared,
  // leaving out the qualification between them.
  EXPECT_NE(calls[1].text.find(L"Failed to register effect. [class "), std::wstring::npos);
  EXPECT_NE(calls[1].text.find(L"Failing]\n\nbroken class"), std::wstring::npos);
}
