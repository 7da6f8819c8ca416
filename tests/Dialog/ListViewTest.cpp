/*
 * Drives the list view with mouse and key events and checks its sorting, checking, dragging, cell
 * editing and context menu. ListFixture builds a dialog with five rows; a test queues a callback
 * on the seam, and dialog.create() runs it while the dialog is open. The list keeps two orders:
 * getItemViewList() follows what is displayed and changes with sorting and dragging, while
 * getItemList() stays in insertion order. Tests that skip the fixture must acquire and release the
 * settings themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/ListViewDialog.h"
#include "DialogTestSupport.h"
#include "Setting/SettingService.h"
#include "Window/PopupMenu.h"

using Dialog::DialogItemListViewBase;
using Dialog::DialogSeam;
using Dialog::DialogTemplate;

namespace {

// The smallest item the list can show: column 0 gives the name, any other column the label. Only
// the label can be edited, and it passes through a combo box editor.
struct Row : DialogItemListViewBase::Item {
  Row(std::wstring n, std::wstring l) : name(std::move(n)), label(std::move(l)) {}
  std::wstring getText(int column) const override { return column == 0 ? name : label; }
  void loadEditor(int column, Dialog::DialogItem& editor) override
  {
    // Another column or another kind of editor is ignored, so the label is copied only between
    // column 1 and its combo box.
    if (auto* box = dynamic_cast<Dialog::DialogItemComboBox*>(&editor); box && column == 1)
      box->value = label;
  }
  void storeEditor(int column, Dialog::DialogItem& editor) override
  {
    if (auto* box = dynamic_cast<Dialog::DialogItemComboBox*>(&editor); box && column == 1)
      label = box->value;
  }
  void setCheck(bool on) override { checked = on; }
  bool getCheck() const override { return checked; }
  std::wstring name, label;
  bool checked = false;
};

using List = Dialog::DialogItemListView<Row>;

// A dialog with one list of rows "r0".."r4"; reorderable lists get a label editor in column 1.
struct ListFixture {
  explicit ListFixture(bool reorderable)
  {
    // Acquired before the list is added; the destructor releases it again, so the calls stay
    // paired for each fixture.
    Setting::SettingService::acquire();
    list = &dialog.addItem(std::make_unique<List>(300, reorderable));
    list->addColumn(L"name", 150);
    // Without an editor column 1 cannot be edited, which leaves a click on it free to toggle the
    // check.
    list->addColumn(L"label", 150,
                    reorderable ? std::make_unique<Dialog::DialogItemNameFolderComboBox>(L"", L"") : nullptr);
    list->checkBoxes = true;
    for (int i = 0; i < 5; ++i)
      list->addItem(std::make_unique<Row>(L"r" + std::to_wstring(i), L"l"));
  }
  ~ListFixture() { Setting::SettingService::release(); }

  QWidget* viewport() { return list->view()->viewport(); }
  // Gives the centre of a cell, or with dx a point that many pixels from its left edge, in
  // viewport coordinates. Tests use dx to hit the check box.
  QPoint cell(int row, int column, int dx = 0)
  {
    const QRect r = list->view()->visualRect(list->view()->model()->index(row, column));
    return dx ? QPoint(r.left() + dx, r.center().y()) : r.center();
  }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
  {
    // Follows Qt's convention: a move names no button but reports the held one, while a release
    // names its button and reports none held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), QPointF(viewport()->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once, so a test can check the effect on the next line.
    QApplication::sendEvent(viewport(), &e);
  }
  void click(QPoint p)
  {
    mouse(QEvent::MouseButtonPress, p);
    mouse(QEvent::MouseButtonRelease, p);
  }
  // The names in display order, top to bottom.
  std::vector<std::wstring> order()
  {
    std::vector<std::wstring> out;
    for (Row* r : list->getItemViewList())
      out.push_back(r->name);
    return out;
  }
  // Indexes by insertion, so at(0) is the same row however the list is sorted or dragged.
  Row& at(int i) { return *list->getItemList()[size_t(i)]; }

  // Members are built in this order and destroyed in reverse, so the seam is in place before the
  // dialog exists and outlives it.
  DialogSeam seam;
  DialogTemplate dialog{L"list"};
  // Points into the dialog, which takes ownership of the list in the constructor.
  List* list;
};

} // namespace

TEST(ListView, TextsCompareIgnoringCaseWidthKanaAndSymbolsWithNumbersAsNumbers)
{
  struct Case {
    const wchar_t *a, *b;
    int order;
  };
  // The expected order is the sign of a against b. Digit runs compare by value, so a2 comes before
  // a10 and x007 equals x7. Full-width and half-width letters, hiragana and katakana count as
  // equal, and the hyphen in a-b is skipped.
  const Case cases[] = {
      {L"a2", L"a10", -1},       {L"A10", L"a2", 1}, {L"abc", L"ABC", 0}, {L"\uFF42", L"b", 0},
      {L"\u3042", L"\u30A2", 0}, {L"a-b", L"ab", 0}, {L"x007", L"x7", 0}, {L"b", L"a", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dialog::compareListText(c.a, c.b), c.order) << QString::fromStdWString(c.a).toStdString();
}

TEST(ListView, HeaderClicksSortAscendingThenDescending)
{
  ListFixture f(false);
  // Names chosen so that a plain character comparison would fail: it would put B first and a10
  // before a2.
  f.at(0).name = L"a10";
  f.at(1).name = L"a2";
  f.at(2).name = L"B";
  f.at(3).name = L"a1";
  f.at(4).name = L"c";
  f.seam.push([&](DialogTemplate& d) {
    QHeaderView* header = f.list->view()->header();
    // Five pixels into the first section, away from its right edge, where a press would start a
    // resize.
    const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(f.order(), (std::vector<std::wstring>{L"a1", L"a2", L"a10", L"B", L"c"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(f.order(), (std::vector<std::wstring>{L"c", L"B", L"a10", L"a2", L"a1"}));
    DialogTest::pressOk(d);
  });
  EXPECT_TRUE(f.dialog.create());
  EXPECT_EQ(f.order(), (std::vector<std::wstring>{L"c", L"B", L"a10", L"a2", L"a1"})); // kept after close
}

TEST(ListView, ChecksFollowClicksOnlyAndNeverTheKeyboard)
{
  {
    ListFixture f(false); // not reorderable, no editors: a click anywhere on the row toggles
    f.seam.push([&](DialogTemplate& d) {
      // Either column toggles: the click on the label checks the row, the one on the name clears
      // it again.
      f.click(f.cell(1, 1));
      EXPECT_TRUE(f.at(1).checked);
      f.click(f.cell(1, 0));
      EXPECT_FALSE(f.at(1).checked);
      f.list->selectLine(2);
      // A Qt item view would by default toggle a checkable item on Space. Both the row and the
      // model's check state are looked at, so neither may change.
      QTest::keyClick(f.list->view(), Qt::Key_Space);
      EXPECT_FALSE(f.at(2).checked);
      EXPECT_EQ(f.list->view()->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
      DialogTest::pressOk(d);
    });
    EXPECT_TRUE(f.dialog.create());
  }
  {
    ListFixture f(true); // reorderable: only the check box itself toggles
    f.seam.push([&](DialogTemplate& d) {
      // The centre of the cell misses the check box; six pixels from the left edge hits it.
      f.click(f.cell(1, 0));
      EXPECT_FALSE(f.at(1).checked);
      f.click(f.cell(1, 0, 6));
      EXPECT_TRUE(f.at(1).checked);
      DialogTest::pressOk(d);
    });
    EXPECT_TRUE(f.dialog.create());
  }
}

TEST(ListView, DraggingARowMovesItAndSelectsIt)
{
  ListFixture f(true);
  f.seam.push([&](DialogTemplate& d) {
    // The drag passes over row 1 and is dropped on row 3. The rows in between move up by one and
    // r0 ends at index 3, so r0 r1 r2 r3 r4 becomes r1 r2 r3 r0 r4.
    f.mouse(QEvent::MouseButtonPress, f.cell(0, 0));
    f.mouse(QEvent::MouseMove, f.cell(1, 0));
    f.mouse(QEvent::MouseMove, f.cell(3, 0));
    f.mouse(QEvent::MouseButtonRelease, f.cell(3, 0));
    EXPECT_EQ(f.order(), (std::vector<std::wstring>{L"r1", L"r2", L"r3", L"r0", L"r4"}));
    EXPECT_TRUE(f.list->view()->selectionModel()->isRowSelected(3, {}));
    EXPECT_FALSE(f.at(0).checked); // a drag is not a check click
    // Moves the last row to the top. The next two calls, with a negative source and with equal
    // positions, must change nothing.
    f.list->moveItem(4, 0);
    f.list->moveItem(-1, 2);
    f.list->moveItem(2, 2);
    EXPECT_EQ(f.order(), (std::vector<std::wstring>{L"r4", L"r1", L"r2", L"r3", L"r0"}));
    DialogTest::pressOk(d);
  });
  EXPECT_TRUE(f.dialog.create());
  EXPECT_EQ(f.list->getItemViewList()[0]->name, L"r4");
  EXPECT_EQ(f.list->getItemList()[0]->name, L"r0"); // insertion order stays
}

TEST(ListView, CellEditorCommitsItsValueOrStaysOpenOnARefusal)
{
  ListFixture f(true);
  f.seam.push([&](DialogTemplate& d) {
    // A click on a cell of an editable column opens its editor.
    f.click(f.cell(2, 1));
    Dialog::DialogItem* editor = f.list->openEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->control->isVisible());
    // A label starting with a backslash is refused, while one between two parts, as in group\sub
    // below, is accepted.
    DialogTest::type(*editor, L"\\bad");
    f.click(f.cell(0, 1)); // another cell: refused, the editor stays on row 2
    EXPECT_EQ(f.list->editRow, 2);
    EXPECT_EQ(f.seam.refusals.size(), 1u);
    // The same bad text is refused a second time, which gives the two refusals counted at the end.
    DialogTest::pressOk(d); // OK commits first: refused again, the dialog stays open
    EXPECT_TRUE(d.window()->isVisible());
    DialogTest::type(*editor, L"group\\sub");
    DialogTest::pressOk(d);
  });
  EXPECT_TRUE(f.dialog.create());
  EXPECT_EQ(f.at(2).label, L"group\\sub");
  EXPECT_EQ(f.seam.refusals.size(), 2u);
}

TEST(ListView, RightClickOutsideTheRowsHasNoContextItem)
{
  ListFixture f(false);
  std::vector<DialogItemListViewBase::Item*> seen;
  // Reads contextItem while the entry runs, so each right click adds one element, which may be
  // null.
  f.list->contextMenu.insertItem(L"entry", [&] { seen.push_back(f.list->contextItem); });
  // Stands in for the popup and picks the first entry by the number in its action's data. The hook
  // is static, so it is cleared once the dialog has closed.
  Window::PopupMenu::chooser = [](QMenu& m) { return m.actions().front()->data().toInt(); };
  f.seam.push([&](DialogTemplate& d) {
    f.mouse(QEvent::MouseButtonPress, f.cell(1, 0), Qt::RightButton);
    f.mouse(QEvent::MouseButtonRelease, f.cell(1, 0), Qt::RightButton);
    // Three pixels above the bottom of the viewport, below the last of the five rows.
    const QPoint below(5, f.viewport()->height() - 3);
    f.mouse(QEvent::MouseButtonPress, below, Qt::RightButton);
    f.mouse(QEvent::MouseButtonRelease, below, Qt::RightButton);
    DialogTest::pressEscape(d);
  });
  f.dialog.create();
  Window::PopupMenu::chooser = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], &f.at(1));
  EXPECT_EQ(seen[1], nullptr);
}

TEST(ListView, InformationListShowsItsRows)
{
  Setting::SettingService::acquire();
  DialogSeam seam;
  // The two columns add up to 700 (550 + 150), the width asked for, so the window must be at least
  // that wide.
  Dialog::ListViewDialog d(L"info", {{L"a", 550}, {L"b", 150}}, 700);
  d.rows = {{L"x", L"1"}, {L"y", L"2"}};
  int width = 0;
  std::wstring cell;
  seam.push([&](DialogTemplate& t) {
    width = t.window()->width();
    // Read while the dialog is open: second row, second column, which is "2".
    cell = d.list->view()->model()->index(1, 1).data().toString().toStdWString();
    DialogTest::pressOk(t);
  });
  EXPECT_TRUE(d.show());
  EXPECT_GE(width, 700);
  EXPECT_EQ(cell, L"2");
  // Showing the dialog uses up the rows, so they have to be filled again before another show.
  EXPECT_TRUE(d.rows.empty());
  Setting::SettingService::release();
}
