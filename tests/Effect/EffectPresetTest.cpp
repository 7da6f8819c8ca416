/*
 * Checks effect presets from the file text to the changed object. Most tests build an image
 * object, save a preset from one effect of its chain or write a preset file by hand, load it into
 * another object and compare the chains as saved text. A load has to end as one undo step, or
 * leave the document as it was when the file is refused at the start. Dialogs are replaced by
 * hooks and by scripted answers, which also record the message boxes. The services are shared, so
 * each test acquires them, empties the preset folder and releases them again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Item/EffectItem.h"
#include "Effect/Preset/EffectPresetManager.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using Effect::EffectPresetManager;
namespace fs = std::filesystem;

namespace {

// The registry with the built-ins, undo and the edit service; an empty preset folder.
class EffectPreset : public ::testing::Test {
protected:
  // The services are acquired in the order events, undo, effects, edit, and TearDown releases them
  // in reverse.
  void SetUp() override
  {
    Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    edit = &Edit::EditService::acquire();
    std::error_code ec;
    // Files left by an earlier test would turn up in preset lists and trigger the question about
    // replacing. The error code variant keeps a failed removal from throwing.
    fs::remove_all(folder(), ec);
    fs::create_directories(folder());
  }
  void TearDown() override
  {
    // The hooks are shared by all tests and may hold lambdas that refer to local variables of a
    // finished test, so they are emptied.
    EffectPresetManager::hooks() = {};
    Edit::EditService::release();
    Effect::EffectService::release();
    Undo::UndoService::release();
    Event::EventService::release();
  }

  static fs::path folder() { return System::File::nativePath(System::FileName::toExpandedPath(L"%Preset%")); }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  // An image object (input, output) with the given filters, on its own layer.
  std::shared_ptr<Edit::Object> image(int layer, std::vector<const wchar_t*> filters)
  {
    // The new object starts with its input at index 0 and its output at index 1, so the first
    // filter in the list is at index 2. The tests rely on these indexes throughout.
    auto o = scene().createLayerObject(L"画像ファイル", layer, 0, 99);
    for (const wchar_t* f : filters)
      o->initializeEffect(f, nullptr);
    scene().updateLayers();
    return o;
  }
  static void set(Edit::Object& o, size_t effect, const wchar_t* item, const char* value)
  {
    o.chain.at(effect)->findItem(item)->fromString(value);
  }
  static std::string get(Edit::Object& o, size_t effect, const wchar_t* item)
  {
    // Gives the item's own spelling of the value, which can differ from the text it was set from.
    // Expected values are therefore read back in this way rather than written as literals.
    return o.chain.at(effect)->findItem(item)->toString();
  }
  static std::string effectText(const Effect::EffectBase& e)
  {
    std::string text;
    System::IniFile::Save save(text);
    e.saveIniSectionParameter(save);
    save.close();
    return text;
  }
  // The names and saved values of the chain from `from` on.
  static std::string chainText(const Edit::Object& o, size_t from = 0)
  {
    std::string text;
    System::IniFile::Save save(text);
    for (size_t i = from; i < o.chain.size(); ++i) {
      // The section number counts from the start of the compared part, so two tails that begin at
      // the same place in their chains give equal texts.
      save.writeSection("E" + std::to_string(i - from));
      o.chain[i]->saveIniSectionParameter(save);
    }
    save.close();
    return text;
  }
  // The whole project as text. Comparing it before and after an undo also catches changes in
  // places a test does not look at.
  std::string documentText()
  {
    std::string text;
    edit->makeProjectText(text);
    return text;
  }
  // Saves with an empty label and the default choice of items, and returns the path for the later
  // load.
  std::wstring save(const Edit::Object& o, size_t effect, bool all, const std::wstring& name = L"p")
  {
    const auto& e = *o.chain.at(effect);
    const std::wstring path = EffectPresetManager::getPresetFilePath(e, name, L"");
    EXPECT_TRUE(EffectPresetManager::saveEffectPresetFile(path, o, e, all, EffectPresetManager::makeTargetList(o, e)));
    return path;
  }
  // Puts any text under a preset name without going through the manager, which is how files that
  // do not fit are made.
  std::wstring write(const std::string& name, const std::string& text)
  {
    TestSupport::writeFile(folder() / name, text);
    return System::File::fromNativePath((folder() / name).string());
  }
  // The texts of the message boxes shown so far, in order. An empty result means that nothing was
  // reported to the user.
  std::vector<std::wstring> boxes() const
  {
    std::vector<std::wstring> texts;
    for (const auto& c : answers.calls())
      texts.push_back(c.text);
    return texts;
  }

  // Stands in for the user: tests push the answers in the order in which the boxes will ask for
  // them.
  Dialog::AnswerSeam answers;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;
};

} // namespace

// Four saves from one chain of input, output, 座標 and 透明度. Saving a filter alone takes that filter,
// saving the input alone takes the output with it, and "all" runs from the chosen effect to the
// end.
TEST_F(EffectPreset, SavedPresetAppliesTheSameValuesToAnotherObject)
{
  struct Case {
    size_t from;
    bool all;
    std::vector<std::wstring> sections; // effect.name of Effect.0, Effect.1, ...
  };
  const Case cases[] = {
      {2, false, {L"座標"}},
      {0, false, {L"画像ファイル", L"標準描画"}},
      {2, true, {L"座標", L"透明度"}},
      {0, true, {L"画像ファイル", L"標準描画", L"座標", L"透明度"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.all ? " all" : " self"));
    // Every round places its objects on layers 0 and 1 again.
    scene().clearLayers();
    auto source = image(0, {L"座標", L"透明度"});
    set(*source, 1, L"X", "40");
    set(*source, 2, L"X", "12.5");
    set(*source, 2, L"Y", "-3");
    set(*source, 3, L"透明度", "60");
    // The flag is set in the source only, so it shows up in the other object just when the preset
    // brought it along.
    source->chain[2]->disabled = 1;
    const std::wstring path = save(*source, c.from, c.all);

    System::IniFile file;
    file.loadFile(path);
    EXPECT_EQ(file.findSection("Preset").getValue("target").toString(), c.all ? L"all" : L"self");
    for (size_t n = 0; n < c.sections.size(); ++n)
      EXPECT_EQ(file.findIndexedSection("Effect", int(n)).getValue("effect.name").toString(), c.sections[n]);
    // Asks for the section after the last expected one, since an extra effect in the file would
    // otherwise go unnoticed.
    EXPECT_TRUE(file.findIndexedSection("Effect", int(c.sections.size())).empty());

    // The other object: the same chain with other values, and a filter more that "all" drops.
    auto other = image(1, {L"座標", L"透明度", L"回転"});
    // Taken before the load, starting behind the saved range. Saving from 0 alone covers two
    // effects, so this begins at index 2, with 座標.
    const std::string untouched = chainText(*other, c.from + c.sections.size());
    EffectPresetManager::loadMultiEffectPresetFile(path, other, other->chain[c.from].get());
    // With "all" the rest of the chain is replaced, so 回転, which the source lacks, must be gone.
    // Otherwise only the saved range may change.
    if (c.all) {
      EXPECT_EQ(chainText(*other, c.from), chainText(*source, c.from))
          << "the rest of the chain as the preset built it";
    } else {
      EXPECT_EQ(chainText(*other, c.from + c.sections.size()), untouched) << "effects outside the range stay";
      for (size_t n = 0; n < c.sections.size(); ++n)
        EXPECT_EQ(effectText(*other->chain[c.from + n]), effectText(*source->chain[c.from + n]));
    }
    // Index 2 is the disabled 座標. It is outside the range only when the input was saved alone, and
    // then the target keeps it enabled.
    EXPECT_EQ(other->chain[2]->disabled != 0, c.from == 2 || c.all) << "the disable flag comes with the preset";
  }
  EXPECT_TRUE(boxes().empty());
}

// The target has three effects and the source five. Loading at index 2 has to create the two that
// are missing, with their values.
TEST_F(EffectPreset, AllPresetAddsItsFiltersToAShorterChain)
{
  auto source = image(0, {L"座標", L"透明度", L"回転"});
  set(*source, 4, L"Z", "90");
  const std::wstring path = save(*source, 2, true);
  auto other = image(1, {L"座標"});
  EffectPresetManager::loadMultiEffectPresetFile(path, other, other->chain[2].get());
  ASSERT_EQ(other->chain.size(), 5u);
  EXPECT_EQ(chainText(*other, 2), chainText(*source, 2));
}

TEST_F(EffectPreset, UncheckedItemsAreLeftOutAndRemembered)
{
  auto source = image(0, {L"座標"});
  set(*source, 2, L"X", "5");
  set(*source, 2, L"Y", "6");
  auto targets = EffectPresetManager::makeTargetList(*source, *source->chain[2]);
  ASSERT_EQ(targets.targets.size(), 1u);
  // A reference into the list, so ticking here changes what the save below writes.
  auto& items = targets.getTarget(L"座標").items;
  std::vector<std::wstring> offered;
  for (auto& i : items) {
    offered.push_back(i.name);
    // Only X stays ticked.
    i.checked = i.name != L"Y" && i.name != L"Z";
  }
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"X", L"Y", L"Z"})) << "the number group is not offered";
  EXPECT_EQ(TestSupport::exceptionText([&] { targets.getTarget(L"透明度"); }),
            "not found effect preset target.\n\n[Place]\nEffect::EffectPresetTargetList::getTarget()");

  const auto& e = *source->chain[2];
  const std::wstring path = EffectPresetManager::getPresetFilePath(e, L"p", L"");
  EffectPresetManager::saveEffectPresetFile(path, *source, e, false, targets);
  // The complete file: items left out have no line at all, not even an empty one.
  EXPECT_EQ(TestSupport::readFile(System::File::nativePath(path)),
            "[Preset]\r\ntarget=self\r\n[Effect.0]\r\neffect.name=座標\r\nX=" + get(*source, 2, L"X") + "\r\n");

  // A value of its own for Y, different from the source, shows whether the load touches an item
  // the file does not mention.
  auto other = image(1, {L"座標"});
  set(*other, 2, L"Y", "77");
  const std::string y = get(*other, 2, L"Y");
  EffectPresetManager::loadMultiEffectPresetFile(path, other, other->chain[2].get());
  EXPECT_EQ(get(*other, 2, L"X"), get(*source, 2, L"X"));
  EXPECT_EQ(get(*other, 2, L"Y"), y) << "an item left out keeps its value";

  // The unticked names are kept with the effect's definition, joined by a bar. The next list for
  // any object with this effect starts from them, as the check with the other object shows.
  EffectPresetManager::storeExcludedItems(targets);
  EXPECT_EQ(Effect::EffectService::Get()->findEffect(L"座標").PresetExclude, L"Y|Z");
  auto next = EffectPresetManager::makeTargetList(*other, *other->chain[2]);
  EXPECT_FALSE(next.getTarget(L"座標").items[1].checked);
  EXPECT_TRUE(next.getTarget(L"座標").items[0].checked);
}

TEST_F(EffectPreset, ApplyChangesEverySelectedObjectInOneUndoStep)
{
  // The fourth object has no 座標, so it shows that a selected object without a matching effect does
  // not get in the way.
  auto a = image(0, {L"座標"}), b = image(1, {L"座標"}), c = image(2, {L"座標"}), d = image(3, {L"透明度"});
  for (const auto& o : {a, b, c, d})
    scene().selection.addObject(o, scene());
  const std::wstring path =
      write("座標.p.preset", "[Preset]\r\ntarget=self\r\n[Effect.0]\r\neffect.name=座標\r\nX=33\r\n");
  const std::string before = documentText();
  const size_t steps = scene().undoHistory.steps.size();
  // Only the first object is passed in, the others are reached through the selection.
  EffectPresetManager::loadMultiEffectPresetFile(path, a, a->chain[2].get());
  for (const auto& o : {a, b, c})
    EXPECT_EQ(get(*o, 2, L"X"), get(*a, 2, L"X"));
  // Index 1 of the fourth object is its output, whose X still has the default. This rules out that
  // the three objects agree merely because nothing was applied.
  EXPECT_NE(get(*a, 2, L"X"), get(*d, 1, L"X")) << "changed from the default";
  // Three objects changed, but one step was added, so a single undo takes all of them back.
  EXPECT_EQ(scene().undoHistory.steps.size(), steps + 1);
  const std::string after = documentText();
  undo->undo();
  EXPECT_EQ(documentText(), before);
  undo->redo();
  EXPECT_EQ(documentText(), after);
  EXPECT_TRUE(boxes().empty());
}

// Each file fails before any value is applied. The user sees the same short message in every case,
// the actual reason goes to the log.
TEST_F(EffectPreset, FilesThatDoNotFitAreRefusedAndChangeNothing)
{
  struct Case {
    const char* name;
    // A std::string instead of a plain pointer, because one case contains zero bytes and needs an
    // explicit length.
    std::string text;
    const char* message;
  };
  // A preset that fits. It is used further down, where the effect and not the file is the problem.
  const std::string head = "[Preset]\r\ntarget=all\r\n[Effect.0]\r\neffect.name=座標\r\nX=5\r\n";
  // The target word is compared with its case, so "Self" is refused although "self" is valid.
  const Case cases[] = {
      {"no target", "[Preset]\r\n[Effect.0]\r\neffect.name=座標\r\n", "ini file parameter undefined."},
      {"bad target", "[Preset]\r\ntarget=Self\r\n[Effect.0]\r\neffect.name=座標\r\n", "invalid preset target"},
      {"other top effect", "[Preset]\r\ntarget=self\r\n[Effect.0]\r\neffect.name=透明度\r\n", "different top effect"},
      {"not a preset",
       std::string("\x7f"
                   "ELF\0\0\xff\xfe[[",
                   10),
       "ini file parameter undefined."},
  };
  auto object = image(0, {L"座標", L"透明度"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the boxes of the previous case would be counted again.
    answers.clear();
    const std::wstring path = write("座標.bad.preset", c.text);
    const std::string before = documentText();
    const size_t steps = scene().undoHistory.steps.size();
    TestSupport::LogCapture log;
    EffectPresetManager::loadMultiEffectPresetFile(path, object, object->chain[2].get());
    EXPECT_EQ(boxes(), std::vector<std::wstring>{L"プリセットの読み込みに失敗しました"});
    EXPECT_EQ(documentText(), before) << "the object stays as it was";
    // A refused file adds no step, otherwise the user would have an undo that does nothing.
    EXPECT_EQ(scene().undoHistory.steps.size(), steps);
    bool logged = false;
    for (const auto& line : log.lines())
      logged = logged || line.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(logged) << c.message;
  }
  // An effect that has left the chain, and a missing file.
  answers.clear();
  // The extra reference keeps the effect alive after it has left the chain, so its pointer can
  // still be passed and looked up.
  auto gone = object->chain[3];
  object->chain.pop_back();
  TestSupport::LogCapture log;
  EffectPresetManager::loadMultiEffectPresetFile(write("座標.p.preset", head), object, gone.get());
  EffectPresetManager::loadMultiEffectPresetFile(L"%Preset%/none.preset", object, object->chain[2].get());
  EXPECT_EQ(boxes().size(), 2u);
  // Fatal if there are fewer, since the next check reads the first entry. Entries come in call
  // order, so that one belongs to the removed effect.
  ASSERT_GE(log.at("WARN").size(), 2u);
  EXPECT_NE(log.at("WARN")[0].text.find("invalid effect index"), std::string::npos);
}

// Here the first section fits and is applied before a later one fails. The change is kept and must
// be undoable, unlike with a file refused at the start.
TEST_F(EffectPreset, AFileThatFailsPartWayKeepsWhatItAppliedAsOneUndoStep)
{
  const std::string head = "[Preset]\r\ntarget=all\r\n[Effect.0]\r\neffect.name=ぼかし\r\n範囲=44\r\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"unknown effect later", head + "[Effect.1]\r\neffect.name=無い効果\r\n"},
      {"section without name", head + "[Effect.1]\r\n範囲=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene().clearLayers();
    answers.clear();
    auto object = image(0, {L"ぼかし", L"透明度"});
    set(*object, 2, L"範囲", "33");
    const std::string before = documentText();
    const size_t steps = scene().undoHistory.steps.size();
    EffectPresetManager::loadMultiEffectPresetFile(write("ぼかし.bad.preset", c.text), object, object->chain[2].get());
    EXPECT_EQ(boxes(), std::vector<std::wstring>{L"プリセットの読み込みに失敗しました"});
    EXPECT_EQ(get(*object, 2, L"範囲"), "44");
    // Four effects before, three after: with "all" the 透明度 behind the loaded range is dropped even
    // though the load did not finish.
    EXPECT_EQ(object->chain.size(), 3u) << "the filter after the range went";
    // Fatal because the undo below would otherwise take back some other step.
    ASSERT_EQ(scene().undoHistory.steps.size(), steps + 1);
    const std::string after = documentText();
    undo->undo();
    EXPECT_EQ(documentText(), before);
    undo->redo();
    EXPECT_EQ(documentText(), after);
  }
}

// A name has the form effect.name.preset or effect.label.name.preset. More parts, another
// extension or another effect keep a file out, and 座標2 does not pass for 座標.
TEST_F(EffectPreset, ListShowsNamesAndLabelsOfThreeAndFourPartFiles)
{
  // The files are empty, so the list can only be built from their names.
  for (const char* name : {"座標.x.preset", "座標.lab.b.preset", "座標.lab.a.preset", "座標.other.c.preset",
                           "座標.too.many.parts.preset", "座標2.y.preset", "座標.z.presets", "透明度.w.preset"})
    write(name, "");
  auto object = image(0, {L"座標"});
  std::vector<std::wstring> shown;
  for (const auto& e : EffectPresetManager::getPresetList(*object->chain[2])) {
    shown.push_back(e.label + L"/" + e.name);
    // Name and label must lead back to the same path, since that is how a preset is found again
    // for saving.
    EXPECT_EQ(e.path, EffectPresetManager::getPresetFilePath(*object->chain[2], e.name, e.label));
  }
  // Sorted by label and then by name, with presets without a label at the end, although x was
  // written first.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"lab/a", L"lab/b", L"other/c", L"/x"}));
  // Each label appears once, and the empty one is not offered.
  EXPECT_EQ(EffectPresetManager::getPresetLabelList(*object->chain[2]), (std::vector<std::wstring>{L"lab", L"other"}));
}

// The dialog opens again after a refused name and after the user declines to replace a file, until
// a save succeeds or the dialog is cancelled.
TEST_F(EffectPreset, CreateRefusesPathNamesAndAsksBeforeReplacing)
{
  auto object = image(0, {L"座標"});
  write("座標.kept.preset", "old");
  // Two names that would leave the folder or need a subfolder, then an existing name twice: first
  // declined, then accepted.
  std::vector<std::wstring> typed = {L"../escape", L"a/b", L"kept", L"kept"};
  std::vector<std::wstring> labels;
  size_t pass = 0;
  EffectPresetManager::hooks().presetDialog = [&](const std::wstring& effect, std::wstring& name, std::wstring& label,
                                                  bool& all, Effect::EffectPresetTargetList& targets,
                                                  const std::vector<std::wstring>& offered) {
    EXPECT_EQ(effect, L"座標");
    EXPECT_FALSE(all);
    // On the second pass the name still has to be "../escape", the text typed in the first.
    EXPECT_EQ(name, pass ? typed[pass - 1] : L"") << "the typed name is kept between passes";
    labels = offered;
    // Out of names, the dialog counts as cancelled, which keeps the loop from running on.
    if (pass == typed.size())
      return false;
    name = typed[pass++];
    label.clear();
    targets.getTarget(L"座標").items[0].checked = false;
    return true;
  };
  // The answers are used up in order: one for each refusal and one for each question about
  // replacing.
  answers.push(Dialog::AnswerSeam::Ok); // the two refusals
  answers.push(Dialog::AnswerSeam::Ok);
  answers.push(Dialog::AnswerSeam::Cancel); // the first "kept": not replaced
  answers.push(Dialog::AnswerSeam::Ok);     // the second: replaced
  EffectPresetManager::createPreset(object, object->chain[2], false);
  EXPECT_EQ(pass, 4u);
  EXPECT_EQ(boxes(),
            (std::vector<std::wstring>{L"使用できない文字が含まれています", L"使用できない文字が含まれています",
                                       L"同名のプリセットが存在しています\n変更しますか？",
                                       L"同名のプリセットが存在しています\n変更しますか？"}));
  // The place the first name would have reached if its path had been followed.
  EXPECT_FALSE(fs::exists(folder().parent_path() / "escape.preset"));
  EXPECT_FALSE(fs::exists(folder() / "座標.a"));
  EXPECT_NE(TestSupport::readFile(folder() / "座標.kept.preset").find("effect.name=座標"), std::string::npos);
  // X was unticked in the dialog and is remembered with the successful save.
  EXPECT_EQ(Effect::EffectService::Get()->findEffect(L"座標").PresetExclude, L"X");

  // A file that cannot be written is reported.
  fs::create_directories(folder() / "座標.dir.preset" / "inside");
  // The hook refers to these variables, so new values are enough to run it again.
  typed = {L"dir"};
  pass = 0;
  answers.clear();
  answers.push(Dialog::AnswerSeam::Ok);
  EffectPresetManager::createPreset(object, object->chain[2], false);
  EXPECT_EQ(boxes(), (std::vector<std::wstring>{L"同名のプリセットが存在しています\n変更しますか？",
                                                L"プリセットの保存に失敗しました"}));

  // Cancelled: what was unticked is remembered all the same.
  EffectPresetManager::hooks().presetDialog = [](auto&, auto&, auto&, bool&, Effect::EffectPresetTargetList& t, auto&) {
    t.getTarget(L"座標").items[0].checked = true;
    t.getTarget(L"座標").items[1].checked = false;
    return false;
  };
  EffectPresetManager::createPreset(object, object->chain[2], false);
  // The new choice replaces the old one: X is ticked again and gone from the text, Y has taken its
  // place.
  EXPECT_EQ(Effect::EffectService::Get()->findEffect(L"座標").PresetExclude, L"Y");
}

TEST_F(EffectPreset, HideMarksOfTheItemsReadBackAsSaved)
{
  // Per item: its mark when saved, whether the preset holds it, its mark before the apply and
  // after it. An item the preset holds takes the preset's mark; one it leaves out keeps its own.
  struct Case {
    const wchar_t* item;
    bool saved;
    bool checked;
    bool before;
    bool after;
  };
  // Y is the case that tells the two rules apart: it is saved unhidden, so loading has to clear a
  // mark that was set. Z is also saved unhidden but left out of the file, so its mark stays.
  const Case cases[] = {
      {L"X", true, true, false, true},
      {L"Y", false, true, true, false},
      {L"Z", false, false, true, true},
  };
  auto source = image(0, {L"座標"});
  auto targets = EffectPresetManager::makeTargetList(*source, *source->chain[2]);
  for (const Case& c : cases) {
    source->chain[2]->findItem(c.item)->hidden = c.saved;
    for (auto& i : targets.getTarget(L"座標").items)
      if (i.name == c.item)
        i.checked = c.checked;
  }
  const auto& e = *source->chain[2];
  const std::wstring path = EffectPresetManager::getPresetFilePath(e, L"p", L"");
  ASSERT_TRUE(EffectPresetManager::saveEffectPresetFile(path, *source, e, false, targets));

  // Loaded into the object it came from and into a new one. The marks are set to the "before"
  // column first, so the source does not pass just by still having its old ones.
  for (const auto& target : {source, image(1, {L"座標"})}) {
    for (const Case& c : cases)
      target->chain[2]->findItem(c.item)->hidden = c.before;
    EffectPresetManager::loadMultiEffectPresetFile(path, target, target->chain[2].get());
    for (const Case& c : cases)
      EXPECT_EQ(target->chain[2]->findItem(c.item)->hidden != 0, c.after) << System::wideToUtf8(c.item);
  }
  EXPECT_TRUE(boxes().empty());
}

// The button opens a menu through a hook. The replacement notes the names on offer and picks index
// 4 at once.
TEST_F(EffectPreset, WaveformPresetButtonWritesSixValuesInOneUndoStep)
{
  auto object = scene().createLayerObject(L"音声波形表示", 0, 0, 99);
  ASSERT_TRUE(object);
  // For this object the waveform input is the first effect in the chain. The reference is used
  // until the end, so the test relies on undo restoring the values inside this effect.
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  std::vector<std::wstring> offered;
  Effect::WaveImageInput::hooks().presetMenu = [&](const std::vector<std::wstring>& names,
                                                   const std::function<void(int)>& choose) {
    offered = names;
    choose(4);
  };
  const auto values = [&] {
    return std::vector<int>{wave.horizontalResolution.value, wave.verticalResolution.value, wave.horizontalSpace.value,
                            wave.verticalSpace.value,        wave.spectrum.value,           wave.mirror.value};
  };
  const size_t steps = scene().undoHistory.steps.size();
  // Calls what a press of the button would call, without a window.
  wave.preset.callback();
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"Type1", L"Type2", L"Type3", L"Type4", L"Type5"}));
  EXPECT_EQ(values(), (std::vector<int>{40, 40, 80, 0, 1, 1}));
  // Six values were written, but they form one step.
  EXPECT_EQ(scene().undoHistory.steps.size(), steps + 1);
  undo->undo();
  EXPECT_EQ(values(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // TearDown only empties the hooks of the preset manager. This one refers to a local variable, so
  // it is removed here.
  Effect::WaveImageInput::hooks() = {};
}
