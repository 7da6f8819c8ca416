// A language chosen while the panels are open: the object setting window's rows and the colour and
// time-curve windows show item names through the language file at once, and the built-in names
// again when the language is switched off; the items keep their built-in names.
#include <gtest/gtest.h>

#include <filesystem>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/Setting/EffectItemCheckControl.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/EffectItemFileControls.h"
#include "Component/Setting/EffectItemGroupLabelControl.h"
#include "Component/Status/WindowTitleControl.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "SettingTestSupport.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Translate/TranslateService.h"

using namespace SettingTest;

namespace {

namespace fs = std::filesystem;

// A language file in %Language% and the switch of the settings dialog; built-in texts again at
// the end, so the other tests see no language.
struct Language {
  // Only writes the file; no language is active until use() is called, so a test can first check
  // the built-in names. [Effect] holds the names that rows and titles show, [Menu] the captions of
  // the panels. Z and 直線移動(時間制御) have no entry, which the title test relies on.
  Language()
  {
    fs::create_directories(folder);
    TestSupport::writeFile(folder / "English.tvl2", "[Effect]\n"
                                                    "テキスト=Text\n"
                                                    "図形=Figure\n"
                                                    "サイズ=Size\n"
                                                    "図形の種類=Shape\n"
                                                    "色=Colour\n"
                                                    "角を丸くする=Round corners\n"
                                                    "描画=Drawing\n"
                                                    "移動無し=Still\n"
                                                    "B=Bold\n"
                                                    "X=Left\n"
                                                    "Y=Top\n"
                                                    "[Menu]\n"
                                                    "色設定=Colours\n"
                                                    "時間制御=Time curve\n"
                                                    "テキスト編集=Text editing\n");
  }
  // Switches back before deleting the file. Tests declare this after the Fixture, so it is
  // destroyed first and the switch still happens while the fixture exists.
  ~Language()
  {
    use(L"");
    fs::remove(folder / "English.tvl2");
  }
  // The name is the file name without its extension, so L"English" selects English.tvl2, and an
  // empty name brings back the built-in texts. Setting the field is not enough: applyLanguage()
  // has to follow it. The tests check the open windows straight after this call, with no new
  // layout or focus in between.
  void use(const wchar_t* name)
  {
    service.Language = name;
    service.applyLanguage();
  }
  // Must stay a member with its own initialiser: it is set before the constructor body runs, which
  // already writes into it.
  const fs::path folder{System::File::nativePath(System::FileName::getVariable(L"%Language%"))};
  Translate::TranslateService service;
};

// The text a row shows for its item's name.
std::wstring shownName(Component::EffectItemBaseControl* row)
{
  // A dynamic_cast of null gives null, so a missing row falls through every branch to the last
  // line.
  if (auto* r = dynamic_cast<Component::EffectItemNumberControl*>(row))
    return r->label->text;
  if (auto* r = dynamic_cast<Component::EffectItemComboFileControl*>(row))
    return r->label->text;
  if (auto* r = dynamic_cast<Component::EffectItemColorControl*>(row))
    return r->label->text;
  if (auto* r = dynamic_cast<Component::EffectItemCheckControl*>(row))
    return r->label->text;
  if (auto* r = dynamic_cast<Component::EffectItemCheckButtonControl*>(row))
    return r->button->text;
  if (auto* r = dynamic_cast<Component::EffectItemGroupLabelControl*>(row))
    return r->text->text;
  // The two placeholders match no expected name, so a failed comparison tells an unhandled row
  // type from a row that was not found.
  return row ? L"(other row)" : L"(no row)";
}

} // namespace

TEST(SettingLanguage, RowsOfTheOpenWindowFollowTheLanguageBothWays)
{
  Fixture f;
  Language language;
  auto figure = f.add(L"図形", 0);
  f.focus(figure);
  struct Case {
    const wchar_t* item;
    const wchar_t* english;
  };
  const Case cases[] = {
      {L"サイズ", L"Size"},                // number
      {L"図形の種類", L"Shape"},           // figure choice
      {L"色", L"Colour"},                  // colour
      {L"角を丸くする", L"Round corners"}, // check
  };
  // Rows are looked up by their built-in name in both languages, because only the shown text
  // changes, and afresh on each call, so no row pointer is kept across a switch.
  const auto expectRows = [&](bool english, const char* when) {
    for (const Case& c : cases)
      EXPECT_EQ(shownName(f.row(c.item)), english ? c.english : c.item) << when << ": " << System::wideToUtf8(c.item);
    // the group label of the drawing items sits in the output's block
    Component::EffectItemBaseControl* group = nullptr;
    // Stops at the first block that has the row. If none has it, group stays null and the
    // comparison below fails with "(no row)" instead of crashing.
    for (size_t b = 0; b < f.window->blocks.size() && !group; ++b)
      group = f.row(L"描画", b);
    EXPECT_EQ(shownName(group), english ? L"Drawing" : L"描画") << when;
  };
  expectRows(false, "built-in");
  language.use(L"English");
  expectRows(true, "switched on");
  auto* size = f.row<Component::EffectItemNumberControl>(L"サイズ");
  ASSERT_NE(size, nullptr);
  // The tool tip is translated as well: 移動無し=Still in the file.
  EXPECT_EQ(size->label->toolTip, L"Still");
  EXPECT_EQ(size->item->name, L"サイズ"); // files keep reading the built-in name
  language.use(L"");
  expectRows(false, "switched off");
  EXPECT_EQ(f.row<Component::EffectItemNumberControl>(L"サイズ")->label->toolTip, L"移動無し");
  // A second switch on shows that going back to the built-in names left the rows able to follow a
  // language again.
  language.use(L"English");
  expectRows(true, "switched on again");

  // Here the object is added and focused while English is already active, so its rows must start
  // out translated rather than be changed by a switch.
  auto text = f.add(L"テキスト", 1);
  f.focus(text);
  EXPECT_EQ(shownName(f.row(L"B")), L"Bold");
}

// The colour, time-curve and text windows, open.
struct Panels {
  Panels(Fixture& f)
      : colour(Component::EffectColorSettingComponent::createInstance()),
        time(Component::EffectTimeSettingComponent::createInstance()),
        text(Component::EffectTextSettingComponent::createInstance())
  {
    colour.procShow(true);
    time.procShow(true);
    text.procShow(true);
    f.s.layout();
  }
  // Destroys the windows in the reverse order of their creation. The references below are invalid
  // from then on.
  ~Panels()
  {
    Component::EffectTextSettingComponent::destroyInstance();
    Component::EffectTimeSettingComponent::destroyInstance();
    Component::EffectColorSettingComponent::destroyInstance();
  }
  Component::EffectColorSettingComponent& colour;
  Component::EffectTimeSettingComponent& time;
  Component::EffectTextSettingComponent& text;
};

// No object is added or focused, so the windows show their plain captions, which come from the
// [Menu] entries.
TEST(SettingLanguage, CaptionsOfPanelsWithoutATargetFollowTheLanguage)
{
  Fixture f;
  Language language;
  Panels panels(f);
  const auto captions = [&] {
    return std::vector<std::wstring>{panels.colour.title->text->text, panels.time.title->text->text,
                                     panels.text.title->text->text};
  };
  language.use(L"English");
  EXPECT_EQ(captions(), (std::vector<std::wstring>{L"Colours", L"Time curve", L"Text editing"}));
  language.use(L"");
  EXPECT_EQ(captions(), (std::vector<std::wstring>{L"色設定", L"時間制御", L"テキスト編集"}));
}

TEST(SettingLanguage, ColourAndTimeCurveTitlesFollowTheLanguage)
{
  Fixture f;
  Language language;
  Panels panels(f);
  auto& colour = panels.colour;
  auto& time = panels.time;
  auto figure = f.add(L"図形", 0);
  f.focus(figure);
  // The item is looked up by its built-in name; a missing item or one of another type gives null
  // and ends the test at the next line.
  auto* x = dynamic_cast<Effect::EffectItemNumber*>(figure->chain.at(1)->findItem(L"X"));
  ASSERT_NE(x, nullptr);
  x->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  x->setPointCount(2);
  ASSERT_NE(x->group, nullptr);
  x->group->linked = 1;
  // Only X is handed over, yet the title expected below names the whole linked group, X,Y,Z.
  time.setTargetItem(figure, *x);
  Component::EffectItemColorControl::openColorSetting(*f.row<Component::EffectItemColorControl>(L"色"));
  EXPECT_EQ(colour.title->text->text, L"図形 [色]");
  EXPECT_EQ(time.title->text->text, L"図形 [X,Y,Z] 直線移動(時間制御)");

  language.use(L"English");
  EXPECT_EQ(colour.title->text->text, L"Figure [Colour]");
  // Each part of the title is translated by itself: 図形, X and Y have entries, while Z and the
  // movement name have none and keep their built-in text.
  EXPECT_EQ(time.title->text->text, L"Figure [Left,Top,Z] 直線移動(時間制御)");
  language.use(L"");
  EXPECT_EQ(colour.title->text->text, L"図形 [色]");
  EXPECT_EQ(time.title->text->text, L"図形 [X,Y,Z] 直線移動(時間制御)");
}
