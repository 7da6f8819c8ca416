/*
 * Checks how menu definitions turn into popup entries: sorting by order, grouping by label,
 * leaving out hidden ones, marking the current one and handing a choice to the callback. The
 * movement and colour tests change the live definitions they get from the registry before the menu
 * is built from them. To pick an entry, PopupMenu::chooser is set before show() and cleared right
 * after, because it is static and would answer later popups too.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <filesystem>

#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Preset/PresetColorDefine.h"
#include "Media/Text/FontDefine.h"
#include "Media/Text/FontManager.h"
#include "Menu/MenuDefineBase.h"
#include "RegistryFixture.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"

using Effect::MovementDefine;

using MenuTest::Registry;

TEST_F(Registry, GroupSubMenusStandWhereTheirFirstDefinitionComes)
{
  // Fixed orders and empty labels make the result independent of the stored menu settings.
  for (size_t i = 0; i < movements.size(); ++i) {
    movements[i]->order = int(i);
    movements[i]->label.clear();
  }
  // A backslash splits the label into levels. Entry 0 creates G with S in it, 1 joins G, 2 goes
  // back into the existing S, 3 stays at the top, 4 ends in a sub-menu without caption under X,
  // and 5 is left out.
  movements[0]->label = L"G\\S";
  movements[1]->label = L"G";
  movements[2]->label = L"G\\S";
  movements[4]->label = L"X\\"; // an empty last level
  movements[5]->hide = 1;
  Window::PopupMenu popup;
  std::vector<MovementDefine*> chosen;
  Effect::EffectItemNumber item(nullptr, L"n", 0, 0, 10, 1);
  item.setMovement(movements[2]->movement.get());
  Menu::MenuDefineBase::insertMovementMenu(popup, item, [&](MovementDefine* d) { chosen.push_back(d); });

  std::string rest;
  for (size_t i = 6; i < movements.size(); ++i)
    rest += " " + text(i);
  // the current entry two levels down leaves the top unmarked
  EXPECT_EQ(dump(popup.menu),
            "G[S[" + text(0) + " " + text(2) + "*] " + text(1) + "] " + text(3) + " X[[" + text(4) + "]]" + rest);
  // one level down its group is marked too
  Window::PopupMenu other;
  // Movement 1 sits directly in G, so G gets the star as well; with movement 2 as the current one,
  // neither G nor S had it.
  item.setMovement(movements[1]->movement.get());
  Menu::MenuDefineBase::insertMovementMenu(other, item, [](MovementDefine*) {});
  EXPECT_EQ(dump(other.menu),
            "G*[S[" + text(0) + " " + text(2) + "] " + text(1) + "*] " + text(3) + " X[[" + text(4) + "]]" + rest);

  // choosing an entry runs the callback with its definition
  Window::PopupMenu::chooser = [](QMenu& m) {
    return m.actions()[1]->data().toInt(); // the entry after the group "G"
  };
  popup.show();
  Window::PopupMenu::chooser = nullptr;
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], movements[3]);
}

TEST_F(Registry, HiddenCurrentDefinitionIsNotOfferedNorChecked)
{
  // Without labels the shown entries all stand at the top level, so the action count can be
  // compared with the number of definitions.
  for (size_t i = 0; i < movements.size(); ++i)
    movements[i]->label.clear();
  movements[1]->hide = 1;
  Effect::EffectItemNumber item(nullptr, L"n", 0, 0, 10, 1);
  item.setMovement(movements[1]->movement.get());
  Window::PopupMenu popup;
  Menu::MenuDefineBase::insertMovementMenu(popup, item, [](MovementDefine*) {});
  EXPECT_EQ(popup.menu->actions().size(), int(movements.size()) - 1);
  for (QAction* a : popup.menu->actions())
    EXPECT_FALSE(a->isChecked());
}

TEST_F(Registry, EqualOrdersKeepTheRegistrationOrder)
{
  for (MovementDefine* d : movements)
    d->order = 7;
  // With all orders equal, the registration number has to decide. Repeating the call shows that
  // the result does not change from one sort to the next.
  const auto first = registry->getMovementList();
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(registry->getMovementList(), first);
  for (size_t i = 1; i < first.size(); ++i)
    EXPECT_LT(first[i - 1]->registration, first[i]->registration);
  // the same for the effect menus
  for (const auto& [name, define] : registry->getEffects())
    define->order = 0;
  const auto effects = registry->getEffectMenuList(0, 0, 0);
  for (size_t i = 1; i < effects.size(); ++i)
    EXPECT_LT(effects[i - 1]->registration, effects[i]->registration);
}

TEST_F(Registry, PresetColourMenuOffersTheShownPresetsByOrderAndLabel)
{
  auto list = registry->getPaletteManager().getPresetColorList();
  ASSERT_GE(list.size(), 4u);
  for (auto* d : list)
    d->label.clear();
  // With list[1] in G and list[2] hidden, the top level reads list[0], group G, list[3], so action
  // 2 chosen below stands for list[3].
  list[1]->label = L"G";
  list[2]->hide = 1;
  Window::PopupMenu popup;
  std::vector<Effect::PresetColorDefine*> chosen;
  Menu::MenuDefineBase::insertPresetColorMenu(popup, [&](Effect::PresetColorDefine* d) { chosen.push_back(d); });
  std::string expected;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i == 2)
      continue;
    const std::string name = System::wideToUtf8(list[i]->name);
    expected += (expected.empty() ? "" : " ") + (i == 1 ? "G[" + name + "]" : name);
  }
  EXPECT_EQ(dump(popup.menu), expected);
  Window::PopupMenu::chooser = [](QMenu& m) { return m.actions()[2]->data().toInt(); };
  popup.show();
  Window::PopupMenu::chooser = nullptr;
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], list[3]);
}

TEST_F(Registry, FontMenuChecksTheFontOfExactlyTheSameName)
{
  const auto fonts = Media::FontManager::Get().getFontList();
  if (fonts.empty())
    GTEST_SKIP() << "no fonts installed";
  auto checked = [](const std::wstring& current) {
    Window::PopupMenu popup;
    Menu::MenuDefineBase::insertFontMenu(
        popup, [](const Media::FontDefine*) {}, current);
    std::vector<std::wstring> names;
    for (QAction* a : popup.menu->actions())
      if (a->isChecked())
        names.push_back(a->text().toStdWString());
    return names;
  };
  const std::wstring name = fonts.back()->name;
  EXPECT_EQ(checked(name), std::vector<std::wstring>{name});
  // A trailing space, a missing last letter or a different case must not match; the upper-case
  // name is tried only where it differs from the original.
  EXPECT_TRUE(checked(name + L" ").empty());
  EXPECT_TRUE(checked(name.substr(0, name.size() - 1)).empty());
  if (const std::wstring upper = QString::fromStdWString(name).toUpper().toStdWString(); upper != name)
    EXPECT_TRUE(checked(upper).empty());

  // a choice hands its font to the callback
  Window::PopupMenu popup;
  const Media::FontDefine* chosen = nullptr;
  Menu::MenuDefineBase::insertFontMenu(
      popup, [&](const Media::FontDefine* f) { chosen = f; }, L"");
  // The last action belongs to fonts.back(), as the menu lists the fonts in the order of
  // getFontList().
  Window::PopupMenu::chooser = [](QMenu& m) { return m.actions().back()->data().toInt(); };
  popup.show();
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(chosen, fonts.back());
}
