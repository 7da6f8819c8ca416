// The menus of the setting window's rows: preset colours on the colour label, fonts on the font
// label, and the entry points of the colour and time-curve windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/EffectItemFontSelectControl.h"
#include "Edit/Command/EditCommand.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFontSelect.h"
#include "Effect/Preset/PaletteManager.h"
#include "SettingTestSupport.h"
#include "Window/PopupMenu.h"

using namespace SettingTest;

namespace {

// Gives the colour as hex text, or "none" when the first effect has no colour item of that name,
// so a wrong lookup fails the comparison instead of crashing. chain.at(0) still throws on an
// object without effects.
std::string rgb(const Edit::Object& o)
{
  auto* c = dynamic_cast<Effect::EffectItemColor*>(o.chain.at(0)->findItem(L"色"));
  return c ? Media::RGB8{c->red, c->green, c->blue}.toString() : "none";
}

// dx counts from the left edge of the rectangle, so a caller picks between the label's text and
// the icon at its right end. Press and release land on the same point, halfway down.
void clickAt(QWidget* w, const Window::Rect& r, int dx)
{
  WindowTest::press(w, r.x + dx, r.y + r.height / 2);
  WindowTest::release(w, r.x + dx, r.y + r.height / 2);
}

// An input with one font item.
class FontInput : public Effect::EffectBase {
public:
  FontInput() : EffectBase(L"フォント入力", Effect::EffectType::Input, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<FontInput>(); }
  // The item gets the address of the base's item list, and the test below finds its row by this
  // name.
  Effect::EffectItemFontSelect font{&items, L"フォント"};
};

} // namespace

TEST(SettingMenus, PresetColourOfTheLabelIsOneStepOverTheSelection)
{
  Fixture f;
  // 0.5 of the green channel is 127.5 of 255, which is expected below as 128, or 80 in hex.
  Effect::EffectService::Get()->getPaletteManager().registerPresetColor(L"orange", {1.0f, 0.5f, 0.0f, 1}, 1000);
  auto a = f.add(L"図形", 0), b = f.add(L"図形", 1);
  // Both objects are selected but only a is focused, so the row belongs to a and b can change only
  // through the selection.
  f.select(a);
  f.select(b);
  f.focus(a);
  auto* row = f.row<Component::EffectItemColorControl>(L"色");
  ASSERT_NE(row, nullptr);
  // Only a's colour is noted. It serves for b too, as both are new objects of the same kind.
  const std::string before = rgb(*a);
  const size_t steps = f.undoSteps();
  {
    // The chooser must be alive during the click, since its destructor takes the popup hook away
    // again.
    SettingTest::PopupChoice chooser(L"orange");
    clickAt(f.win(), row->label->full, 10);
    EXPECT_EQ(chooser.shown, 1);
  }
  EXPECT_EQ(rgb(*a), "ff8000");
  EXPECT_EQ(rgb(*b), "ff8000");
  EXPECT_EQ(row->info->text, L"255,128,0");
  // Two objects changed but one step is expected. This is an assert because the single undo below
  // has to revert exactly that step.
  ASSERT_EQ(f.undoSteps(), steps + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(rgb(*a), before);
  EXPECT_EQ(rgb(*b), before);
}

TEST(SettingMenus, ColourAndTimeCurveIconsWaitForTheirWindows)
{
  Fixture f;
  auto a = f.add(L"図形", 0);
  auto* x = dynamic_cast<Effect::EffectItemNumber*>(a->chain.at(1)->findItem(L"X"));
  ASSERT_NE(x, nullptr);
  // The movement is set before the focus, so the row is built with its time-control icon.
  x->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  f.focus(a);
  auto* color = f.row<Component::EffectItemColorControl>(L"色");
  auto* number = f.row<Component::EffectItemNumberControl>(L"X");
  ASSERT_NE(color, nullptr);
  ASSERT_NE(number, nullptr);
  // shown but greyed: a press on the icon does nothing
  EXPECT_NE(color->label->iconBitmap, nullptr);
  EXPECT_FALSE(color->label->iconControl->enabled);
  EXPECT_EQ(number->label->iconToolTip, L"時間制御を編集");
  EXPECT_FALSE(number->label->iconControl->enabled);

  // once the windows are there, the icons open them on their items
  Effect::EffectItem* opened = nullptr;
  // These hooks are static and shared by all rows, and they capture a local variable by reference.
  // They must be cleared before the test returns, so only EXPECTs, which do not leave the test
  // early, follow here.
  Component::EffectItemColorControl::openColorSetting = [&](Component::EffectItemColorControl& c) { opened = c.item; };
  Component::EffectItemNumberControl::openTimeSetting = [&](const std::shared_ptr<Edit::Object>&,
                                                            Effect::EffectItemNumber& n) { opened = &n; };
  // Dropping the focus and setting it again rebuilds the rows, which then find the hooks set.
  f.focus(nullptr);
  f.focus(a);
  QCoreApplication::processEvents(); // the rows of the old blocks go
  // The earlier pointers belong to the rows of the old blocks, so both rows are looked up again.
  color = f.row<Component::EffectItemColorControl>(L"色");
  number = f.row<Component::EffectItemNumberControl>(L"X");
  const Window::Rect& c = color->label->full;
  // Aims at the middle of a square icon at the right end, as wide as the label is high: for a
  // label of 80 by 20, dx is 80 - 10 = 70.
  clickAt(f.win(), c, c.width - c.height / 2);
  EXPECT_EQ(opened, color->item);
  const Window::Rect& n = number->label->full;
  clickAt(f.win(), n, n.width - n.height / 2);
  // x was fetched from the object itself, so this also shows that the hook receives the object's
  // own item and not a copy.
  EXPECT_EQ(opened, x);
  Component::EffectItemColorControl::openColorSetting = nullptr;
  Component::EffectItemNumberControl::openTimeSetting = nullptr;
}

TEST(SettingMenus, FontLabelMenuChecksTheCurrentFontAndPicksByName)
{
  const auto& fonts = Effect::EffectItemFontSelect::getFontList();
  // The test moves from font 0 to font 1, so it needs two entries in the list.
  if (fonts.size() < 2)
    GTEST_SKIP() << "fewer than two fonts installed";
  Fixture f;
  auto o = f.scene().addObject(0, 0, 99);
  auto input = std::make_shared<FontInput>();
  input->font.value = 0;
  // The object is created without an effect and gets its input by hand. This has to happen before
  // the focus, which builds the rows from the chain.
  o->chain.push_back(input);
  f.scene().updateLayers();
  f.focus(o);
  auto* row = f.row<Component::EffectItemFontSelectControl>(L"フォント");
  ASSERT_NE(row, nullptr);
  const std::wstring first = *fonts.findName(0), second = *fonts.findName(1);
  const size_t steps = f.undoSteps();
  {
    SettingTest::PopupChoice chooser(second);
    clickAt(f.win(), row->label->full, 10);
    // The entries are recorded while the menu is open, before the pick is applied, so the old font
    // is the one checked.
    EXPECT_EQ(chooser.checked, std::vector<std::wstring>{first});
  }
  // The item stores the font's index in the list, not its name: the second name gives 1.
  EXPECT_EQ(input->font.value, 1);
  EXPECT_EQ(row->value->text, second);
  EXPECT_EQ(f.undoSteps(), steps + 1);
}

TEST(SettingMenus, RightClickOnABlocksHeaderOrRowOpensItsMenu)
{
  Fixture f;
  auto circle = f.add(L"図形", 0);
  Edit::EditCommand::setEffect(circle, L"ぼかし", nullptr, false);
  f.focus(circle);
  ASSERT_EQ(f.window->blocks.size(), 2u);
  // Clicks a third of the way across and halfway down the rectangle, with a move to the same point
  // first.
  auto rightClick = [&](const Window::Rect& r) {
    const int x = r.x + r.width / 3, y = r.y + r.height / 2;
    WindowTest::move(f.win(), x, y);
    WindowTest::press(f.win(), x, y, Qt::RightButton);
    WindowTest::release(f.win(), x, y, Qt::RightButton);
  };
  // the object's own block cannot be removed or cut, a filter's can; the input block switches
  // the input and output
  const std::vector<std::wstring> objectMenu = {L"フィルタ効果を追加",
                                                L"フィルタ効果を削除-",
                                                L"切り取り-",
                                                L"コピー-",
                                                L"貼り付け-",
                                                L"以降を切り取り-",
                                                L"以降をコピー-",
                                                L"オブジェクトの入力切替",
                                                L"オブジェクトの出力切替",
                                                L"設定を初期化",
                                                L"設定を保存",
                                                L"エイリアスを作成",
                                                L"全ての項目を折りたたみ/展開",
                                                L"オプション"};
  const std::vector<std::wstring> filterMenu = {L"フィルタ効果を追加",
                                                L"フィルタ効果を削除",
                                                L"切り取り",
                                                L"コピー",
                                                L"貼り付け-",
                                                L"以降を切り取り",
                                                L"以降をコピー",
                                                L"設定を初期化",
                                                L"設定を保存",
                                                L"エイリアスを作成",
                                                L"全ての項目を折りたたみ/展開",
                                                L"オプション"};
  struct Case {
    const char* where;
    size_t block;
    const wchar_t* row; // none: the header
    // Only a reference, so the two lists above must outlive the cases.
    const std::vector<std::wstring>& entries;
  } cases[] = {
      {"object header", 0, nullptr, objectMenu},
      {"object row", 0, L"X", objectMenu},
      {"filter header", 1, nullptr, filterMenu},
      {"filter row", 1, L"範囲", filterMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Rows retired by a rebuild still sit under the new ones until they are dropped.
    f.window->dropRetired();
    const Component::EffectSetting& block = *f.window->blocks.at(c.block);
    auto* row = c.row ? f.row(c.row, c.block) : nullptr;
    // A null name means the header and is fine; only a named row that was not found stops the
    // test.
    ASSERT_TRUE(!c.row || row);
    const Effect::EffectBase* selected = nullptr;
    SettingTest::PopupChoice chooser(L"");
    // Wraps the function that PopupChoice has just installed, so the chooser must be constructed
    // first; the other way round it would overwrite the wrapper. The selected effect has to be
    // read in here, while the menu is open.
    auto record = Window::PopupMenu::chooser;
    Window::PopupMenu::chooser = [&](QMenu& menu) {
      selected = Component::EffectSettingSelect::selectedEffect();
      return record(menu);
    };
    rightClick(row ? row->full : block.header->full);
    ASSERT_EQ(chooser.shown, 1);
    EXPECT_EQ(chooser.entries, c.entries);
    // the block is the selected one while its menu is open, and no longer once it closes
    EXPECT_EQ(selected, block.effect.get());
    EXPECT_EQ(Component::EffectSettingSelect::selectedEffect(), nullptr);
  }
  {
    SettingTest::PopupChoice chooser(L"フィルタ効果を削除");
    // The click is on the second block's row, so the removal must hit the filter and leave the
    // object's own block.
    rightClick(f.row(L"範囲", 1)->full);
    EXPECT_EQ(chooser.shown, 1);
  }
  // The chain had three effects with the filter and now has two; the window goes from two blocks
  // to one.
  EXPECT_EQ(circle->chain.size(), 2u);
  EXPECT_EQ(f.window->blocks.size(), 1u);
  {
    // below the blocks (folded here) the window's own menu opens
    Control::IconButtonControl& fold = *f.window->blocks.front()->header->fold;
    // The handler is called directly, with the button as its own argument. Folding leaves free
    // room below the block.
    fold.onClick(&fold);
    f.window->dropRetired();
    const Window::Rect& last = f.window->blocks.back()->visible;
    // The rectangle clicked below starts 10 under the block and is 20 high, so its middle is 20
    // under the block. That point must still be inside the window.
    ASSERT_LT(last.y + last.height + 20, f.window->clientRect.y + f.window->clientRect.height);
    SettingTest::PopupChoice chooser(L"");
    rightClick({last.x, last.y + last.height + 10, last.width, 20});
    ASSERT_EQ(chooser.shown, 1);
    EXPECT_EQ(chooser.entries,
              (std::vector<std::wstring>{L"フィルタ効果を追加", L"貼り付け-", L"全ての項目を折りたたみ/展開",
                                         L"オプション", L"ウィンドウ配置"}));
  }
  // One undo brings the filter back, so neither the folding nor the menus opened since then have
  // added a step.
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(circle->chain.size(), 3u);
}
