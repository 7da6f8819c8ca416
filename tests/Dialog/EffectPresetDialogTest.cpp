/*
 * Opens the effect preset dialog on a fixed candidate list and works it as a user would: switching
 * the scope, ticking rows, submitting without a name and then with one. Ticks go straight into the
 * caller's list, so they are checked while the dialog is open; name, label and scope are checked
 * after show() returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTreeView>

#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/EffectPresetDialog.h"
#include "DialogTestSupport.h"

using Dialog::DialogTemplate;
using Dialog::EffectPresetDialog;

namespace {

// The effect the preset is made from (an input and its output) and one filter after it.
Effect::EffectPresetTargetList candidates()
{
  // The flag after each name separates the effect's own entries (true) from the following filter
  // (false), which is listed only at scope index 1. Y starts unticked.
  Effect::EffectPresetTargetList list;
  list.targets.push_back({L"画像ファイル", true, {{L"ファイル", true}}});
  list.targets.push_back({L"標準描画", true, {{L"X", true}, {L"Y", false}}});
  list.targets.push_back({L"座標", false, {{L"X", true}}});
  return list;
}

// The rows shown: "item/effect" with a "-" for an unticked one.
std::vector<std::wstring> rows(EffectPresetDialog& d)
{
  std::vector<std::wstring> out;
  for (auto* row : d.listRow->getItemViewList())
    out.push_back((row->getCheck() ? L"" : L"-") + row->getText(0) + L"/" + row->getText(1));
  return out;
}

// Sends a press and a release to the viewport, because visualRect() gives viewport coordinates.
void clickRow(EffectPresetDialog& d, int row)
{
  QTreeView* view = d.listRow->view();
  const QPoint p = view->visualRect(view->model()->index(row, 1)).center();
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // In Qt, buttons() holds the state after the event, so the release carries no button.
    QMouseEvent e(type, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  }
}

} // namespace

TEST(EffectPresetDialog, ScopeShowsTheFollowingFiltersAndTicksGoToTheCandidates)
{
  DialogTest::HeldSettings settings;
  Dialog::DialogSeam seam;
  auto list = candidates();
  std::wstring name, label = L"old";
  bool all = false;
  EffectPresetDialog dialog(L"画像ファイル");
  seam.push([&](DialogTemplate& t) {
    auto& d = static_cast<EffectPresetDialog&>(t);
    EXPECT_EQ(rows(d), (std::vector<std::wstring>{L"ファイル/画像ファイル", L"X/標準描画", L"-Y/標準描画"}));
    d.scopeRow->comboBox()->setCurrentIndex(1);
    EXPECT_EQ(rows(d).size(), 4u);
    EXPECT_EQ(rows(d).back(), L"X/座標") << "the filter's items come after the effect's own";
    clickRow(d, 3); // anywhere on the row
    // Row 3 is the filter's X, the fourth row in the wide scope.
    EXPECT_FALSE(list.targets[2].items[0].checked);
    d.scopeRow->comboBox()->setCurrentIndex(0);
    EXPECT_EQ(rows(d).size(), 3u);
    // Rows are counted within the current scope: row 2 is Y, the second item of the second target.
    clickRow(d, 2);
    EXPECT_TRUE(list.targets[1].items[1].checked);
    d.scopeRow->comboBox()->setCurrentIndex(1);
    EXPECT_EQ(rows(d).back(), L"-X/座標") << "a tick set meanwhile stays";

    DialogTest::type(*d.items[0], L"");
    // Refused for the empty name; this is the single refusal checked at the end.
    DialogTest::pressOk(d);
    EXPECT_TRUE(d.window()->isVisible()) << "a name is required";
    DialogTest::type(*d.items[0], L"p1");
    DialogTest::type(*d.items[1], L"lab");
    DialogTest::pressOk(d);
  });
  ASSERT_TRUE(dialog.show(name, label, all, list, {L"lab", L"other"}));
  EXPECT_EQ(name, L"p1");
  EXPECT_EQ(label, L"lab");
  // Scope index 1 was selected at the submit, so the flag turns from false to true.
  EXPECT_TRUE(all);
  ASSERT_EQ(seam.calls.size(), 1u);
  EXPECT_EQ(seam.calls[0].title, L"プリセットを作成 - 画像ファイル");
  ASSERT_EQ(seam.refusals.size(), 1u);
  EXPECT_EQ(seam.refusals[0].text, L"必須項目です");
  EXPECT_EQ(dialog.message.value_or(L""), L"対象項目から外すとプリセット適用時に元の値が維持されます");
}
