/*
 * Drives the dialogs that reorder, label and hide menu definitions. A test queues a lambda with
 * DialogSeam::push() before calling show(); the lambda works on the open dialog and closes it with
 * OK or Escape, and the test then compares what was kept. The first tests use small definitions
 * made here and shown through TestDialog, the later ones the registry's movements, colours and
 * curve presets or a font manager. Right-click commands are answered through the static
 * PopupMenu::chooser, which is put back to null after use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "Effect/Preset/PaletteManager.h"
#include "Media/Text/FontManager.h"
#include "Menu/MenuDefineBase.h"
#include "Menu/MenuDefineDialogs.h"
#include "RegistryFixture.h"
#include "Window/PopupMenu.h"

using Dialog::DialogSeam;
using Dialog::DialogTemplate;

namespace {

struct Define : Menu::MenuDefineBase {
  // The base is initialised before the member, so n is still whole when MenuDefineBase gets it and
  // is moved into name only afterwards.
  Define(std::wstring n, int order, std::wstring label)
      : MenuDefineBase("Test", n, order, label, true), name(std::move(n))
  {}
  std::wstring getName() const override { return name; }
  std::wstring name;
};

// Offers the given definitions as rows. It keeps bare pointers, so the Defines that owns them has
// to outlive the dialog.
class TestDialog : public Dialog::MenuDefineDialog<Define> {
public:
  TestDialog(std::vector<Define*> d) : MenuDefineDialog(L"menu"), defines(std::move(d)) {}
  void fill() override
  {
    for (Define* d : defines)
      addDefine(d);
  }
  std::vector<Define*> defines;
};

// Definitions "d0".. with the given labels and orders.
struct Defines {
  // A negative order spaces the definitions out as 0, 10, 20 and so on; any other value is given
  // to all of them, which makes ties.
  Defines(std::initializer_list<const wchar_t*> labels, int order = -1)
  {
    int i = 0;
    for (const wchar_t* l : labels) {
      owned.push_back(std::make_unique<Define>(L"d" + std::to_wstring(i), order < 0 ? i * 10 : order, l));
      list.push_back(owned.back().get());
      ++i;
    }
  }
  std::vector<std::unique_ptr<Define>> owned;
  std::vector<Define*> list;
};

// Drops the leading "d" of each row's text, so rows d2, d0, d1 read as "201". One digit per row
// keeps this clear for up to ten definitions.
std::wstring shownOrder(TestDialog& d)
{
  std::wstring s;
  for (auto* row : d.list->getItemViewList())
    s += row->text.substr(1);
  return s;
}

// A right click on a row (or below the rows for -1) choosing the context entry of that text.
void contextCommand(TestDialog& d, int row, const QString& entry)
{
  QWidget* viewport = d.list->view()->viewport();
  // Row -1 aims three pixels above the lower edge of the viewport, which is below the rows only
  // while the list is short enough to leave space there.
  const QPoint p = row >= 0 ? d.list->view()->visualRect(d.list->view()->model()->index(row, 0)).center()
                            : QPoint(5, viewport->height() - 3);
  Window::PopupMenu::chooser = [entry](QMenu& m) {
    for (QAction* a : m.actions())
      if (a->text() == entry)
        return a->data().toInt();
    return 0;
  };
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(p), QPointF(viewport->mapToGlobal(p)), Qt::RightButton,
                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
  }
  Window::PopupMenu::chooser = nullptr;
}

} // namespace

TEST(MenuDefineDialog, OkRenumbersInTheShownOrderAndCancelChangesNothing)
{
  DialogSeam seam;
  Defines d({L"a", L"b", L"c"}, 5); // equal orders: shown in registration order
  {
    TestDialog dialog(d.list);
    seam.push([&](DialogTemplate& t) { DialogTest::pressOk(t); });
    ASSERT_TRUE(dialog.show());
  }
  // All three had order 5; OK numbers the rows from 0 by their position, so the ties are gone
  // afterwards.
  EXPECT_EQ(d.list[0]->order, 0);
  EXPECT_EQ(d.list[1]->order, 1);
  EXPECT_EQ(d.list[2]->order, 2);

  TestDialog dialog(d.list);
  seam.push([&](DialogTemplate& t) {
    contextCommand(dialog, 2, "先頭に移動");
    contextCommand(dialog, 0, "全ての項目の表示を無効にする");
    // Moving row 2 to the top turns 012 into 201 in the list alone; after Escape the definition
    // still has order 2 and hide 0.
    EXPECT_EQ(shownOrder(dialog), L"201");
    DialogTest::pressEscape(t);
  });
  EXPECT_FALSE(dialog.show());
  EXPECT_EQ(d.list[2]->order, 2);
  EXPECT_EQ(d.list[2]->hide, 0);
}

TEST(MenuDefineDialog, ContextCommandsMoveAndGroupByLabel)
{
  // The digits of order name the definitions from first to last. Grouping puts each label where
  // its first member stands: B gives 0 and 2, A gives 1 and 4, the unlabelled 3 comes last, so
  // 02143. Moving a label's entries keeps their order among themselves, as in 13402 for B sent to
  // the end. An empty label matches only other empty ones, so row 3 moves alone, and a move
  // without a row changes nothing.
  struct Case {
    const char* entry;
    int row;
    const wchar_t* order;
  };
  // labels of d0..d4: B, A, B, (empty), A
  const Case cases[] = {
      {"全ての項目をラベルのグループで纏める", -1, L"02143"},
      {"同じラベルの項目を全て先頭に移動", 1, L"14023"},
      {"同じラベルの項目を全て最後に移動", 0, L"13402"},
      {"同じラベルの項目を全て先頭に移動", 3, L"30124"},
      {"最後に移動", 0, L"12340"},
      {"先頭に移動", -1, L"01234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    DialogSeam seam;
    Defines d({L"B", L"A", L"B", L"", L"A"});
    TestDialog dialog(d.list);
    seam.push([&](DialogTemplate& t) {
      contextCommand(dialog, c.row, QString::fromUtf8(c.entry));
      DialogTest::pressOk(t);
    });
    ASSERT_TRUE(dialog.show());
    // Puts each definition's digit at the place its order names, so a "?" left over shows a place
    // nobody took. The index fits only after OK has renumbered to 0..4; the starting orders run up
    // to 40.
    std::wstring byOrder(5, L'?');
    for (Define* def : d.list)
      byOrder[size_t(def->order)] = def->name[1];
    EXPECT_EQ(byOrder, c.order);
  }
}

TEST(MenuDefineDialog, LabelsChecksAndTheLabelChoices)
{
  DialogSeam seam;
  // The orders are 0, 10, 20 and 30, so row i is definition i. Label x occurs twice but is offered
  // once, and the empty label is not offered.
  Defines d({L"x", L"", L"y", L"x"});
  TestDialog dialog(d.list);
  std::vector<QString> choices;
  seam.push([&](DialogTemplate& t) {
    auto* view = dialog.list->view();
    // A dx of zero clicks the middle of the cell, any other value that many pixels in from its
    // left edge, where the check box is.
    auto click = [&](int row, int column, int dx = 0) {
      const QRect r = view->visualRect(view->model()->index(row, column));
      const QPoint p = dx ? QPoint(r.left() + dx, r.center().y()) : r.center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    };
    click(1, 1); // the label cell opens its editor
    auto* box = qobject_cast<QComboBox*>(dialog.list->openEditor()->control);
    ASSERT_TRUE(box);
    for (int i = 0; i < box->count(); ++i)
      choices.push_back(box->itemText(i));
    DialogTest::type(box, L"group\\sub");
    click(2, 0, 6); // the check box of row 2
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(dialog.show());
  EXPECT_EQ(choices, (std::vector<QString>{"x", "y"}));
  EXPECT_EQ(d.list[1]->label, L"group\\sub");
  EXPECT_EQ(d.list[2]->hide, 1);
  EXPECT_EQ(d.list[0]->hide, 0);
}

using MenuTest::Registry;

TEST_F(Registry, MovementDialogHidesFromThePopups)
{
  DialogSeam seam;
  Dialog::MovementMenuDialog dialog(L"movements", *registry);
  size_t rows = 0;
  seam.push([&](DialogTemplate& t) {
    rows = size_t(dialog.list->rowCount());
    auto* viewport = dialog.list->view()->viewport();
    Window::PopupMenu::chooser = [](QMenu& m) {
      for (QAction* a : m.actions())
        if (a->text() == QString("全ての項目の表示を無効にする"))
          return a->data().toInt();
      return 0;
    };
    const QPoint p(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(p), QPointF(viewport->mapToGlobal(p)), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), QPointF(viewport->mapToGlobal(p)), Qt::RightButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &down);
    QApplication::sendEvent(viewport, &up);
    Window::PopupMenu::chooser = nullptr;
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(dialog.show());
  EXPECT_EQ(rows, movements.size());
  Window::PopupMenu popup;
  Effect::EffectItemNumber item(nullptr, L"n", 0, 0, 10, 1);
  Menu::MenuDefineBase::insertMovementMenu(popup, item, [](Effect::MovementDefine*) {});
  EXPECT_TRUE(popup.menu->actions().isEmpty()); // every movement hidden, still listed next time
  Dialog::MovementMenuDialog again(L"movements", *registry);
  seam.push([&](DialogTemplate& t) {
    rows = size_t(again.list->rowCount());
    DialogTest::pressEscape(t);
  });
  again.show();
  EXPECT_EQ(rows, movements.size());
}

TEST_F(Registry, PresetColourDialogListsTheNamedSlotsAndRenumbersThem)
{
  Effect::PaletteManager& palettes = registry->getPaletteManager();
  palettes.registerPresetColor(L"zz red", {1, 0, 0, 1}, 5);
  palettes.registerPresetColor(L"aa blue", {0, 0, 1, 1}, 9);
  const size_t count = palettes.getPresetColorList().size();
  DialogSeam seam;
  Dialog::PresetColorMenuDialog dialog(L"プリセット色メニューの設定", palettes);
  std::vector<std::wstring> shown;
  seam.push([&](DialogTemplate& t) {
    for (auto* row : dialog.list->getItemViewList())
      shown.push_back(row->text);
    // shown was filled before this move, so its last name is expected at the front afterwards.
    dialog.list->moveItem(dialog.list->rowCount() - 1, 0); // the last to the top
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(dialog.show());
  ASSERT_EQ(shown.size(), count);
  const auto after = palettes.getPresetColorList();
  EXPECT_EQ(after.front()->getMenuText(), shown.back());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i]->order, int(i));
}

TEST_F(Registry, FontDialogRearrangesTheFamiliesAndTheNextRunReadsThem)
{
  // Names no other test registers, so their settings sections start empty.
  const std::vector<std::wstring> names = {L"Font Dialog A", L"Font Dialog B", L"Font Dialog C"};
  {
    Media::FontManager fonts;
    fonts.registerFont(names);
    DialogSeam seam;
    Dialog::FontMenuDialog dialog(L"フォントメニューの設定", fonts);
    seam.push([&](DialogTemplate& t) {
      dialog.list->moveItem(2, 0);                        // C first
      // Index 1 is A only because C has already moved to the top; with the two steps swapped, B
      // would be hidden.
      dialog.list->getItemViewList()[1]->setCheck(false); // A hidden
      DialogTest::pressOk(t);
    });
    ASSERT_TRUE(dialog.show());
    fonts.saveSettings();
  }
  Media::FontManager next; // reads the sections the first one wrote
  next.registerFont(names);
  std::vector<std::wstring> order;
  for (const Media::FontDefine* d : std::as_const(next).getFontList())
    order.push_back(d->name + (d->hide ? L"-" : L""));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"Font Dialog C", L"Font Dialog A-", L"Font Dialog B"}));
}

TEST_F(Registry, MovementParamsDialogListsTheCurvePresetsAndRenumbersThem)
{
  Effect::MovementParamsManager& params = registry->getMovementParamsManager();
  const size_t count = params.getSortedList().size();
  ASSERT_GE(count, 2u); // the installation's presets
  DialogSeam seam;
  Dialog::MovementParamsMenuDialog dialog(L"時間制御メニューの設定", params);
  std::vector<std::wstring> shown;
  seam.push([&](DialogTemplate& t) {
    for (auto* row : dialog.list->getItemViewList())
      shown.push_back(row->text);
    dialog.list->moveItem(dialog.list->rowCount() - 1, 0);
    // Row 1 is now the former first preset, pushed down by the move, so that is the one expected
    // with hide 1.
    dialog.list->getItemViewList()[1]->shown = false;
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(dialog.show());
  ASSERT_EQ(shown.size(), count);
  const auto after = params.getSortedList();
  EXPECT_EQ(after.front()->getName(), shown.back());
  EXPECT_EQ(after[1]->getName(), shown.front());
  EXPECT_EQ(after[1]->hide, 1);
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i]->order, int(i));
}
