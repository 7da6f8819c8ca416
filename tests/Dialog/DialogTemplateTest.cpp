/*
 * Drives dialogs built from rows through a whole round: add rows, open, type, submit or cancel,
 * then read the values back. In all tests but the last a DialogSeam takes the place of the modal
 * loop: a callback is pushed first, and create() runs it with the open dialog, so typing and key
 * presses happen before create() returns. The callback has to end with the dialog closed, by an
 * accepted submit or by Escape. The seam records calls and refusals, which are mostly checked
 * afterwards, together with the result of create(), true for a submit and false for a cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cmath>

#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Setting/SettingService.h"
#include "Window/ToolTips.h"

using Dialog::DialogSeam;
using Dialog::DialogTemplate;

namespace {

// Pairs acquire() with release() for one scope, so the service is given back even when a failed
// ASSERT leaves the test early. Declare it before the dialog: locals are destroyed in reverse
// order, so the service then outlives the dialog.
class Settings {
public:
  // Writes the setting on each construction, so a value set by one case does not carry over into
  // the next.
  explicit Settings(int enterSubmit = 0) { Setting::SettingService::acquire().EnableEnterSubmit = enterSubmit; }
  ~Settings() { Setting::SettingService::release(); }
};

// Common start of the refusals for bad values. Rows with bounds append the range, as in " (8 -
// 10000)", while the move frame row shows it alone.
const std::wstring kInvalid = L"\u5024\u304C\u4E0D\u6B63\u3067\u3059";

} // namespace

// Whether Enter submits, the OK button and the placement follow from the rows and the setting.
TEST(DialogKit, EnterOkAndCentringFollowTheRows)
{
  struct Case {
    const char* name;
    int rows; // 1 text row; 2 two text rows; 3 one static row; 4 one margin row
    int enterSubmit;
    // enterSubmits is also the expected result of create(): when Enter does nothing, the callback
    // cancels with Escape and create() returns false.
    bool hasOk, centered, enterSubmits;
  };
  // A lone text row has no OK button and submits on Enter whatever the setting. The other layouts
  // get an OK button and are centred, and there the setting alone decides: two rows give false
  // with 0 and true with 1.
  const Case cases[] = {
      {"one text row", 1, 0, false, false, true}, {"one text row, setting on", 1, 1, false, false, true},
      {"two rows", 2, 0, true, true, false},      {"two rows, setting on", 2, 1, true, true, true},
      {"static row", 3, 0, true, true, false},    {"margin row", 4, 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings(c.enterSubmit);
    DialogSeam seam;
    DialogTemplate d(L"t");
    // The case with two text rows takes this branch and the next one, so its rows are "a" and then
    // the labelled "b".
    if (c.rows == 1 || c.rows == 2)
      d.addText(L"a", false);
    if (c.rows == 2)
      d.addLabeledText(L"x", L"b");
    if (c.rows == 3)
      d.addStatic(L"s");
    if (c.rows == 4)
      d.addMargin(4);
    bool hadOk = false, wasCentered = false;
    int height = 0, lh = 0;
    // The window's state is copied out here, while the dialog is open, and compared once create()
    // has returned.
    seam.push([&](DialogTemplate& t) {
      hadOk = t.okButton() != nullptr;
      wasCentered = t.centered;
      height = t.window()->height();
      lh = t.lineHeight();
      DialogTest::pressEnter(t);
      if (t.window()->isVisible())
        DialogTest::pressEscape(t); // Enter did not submit
    });
    EXPECT_EQ(d.create(), c.enterSubmits);
    EXPECT_EQ(hadOk, c.hasOk);
    EXPECT_EQ(wasCentered, c.centered);
    if (c.rows == 1) // no button row: 12 + row + 12
      EXPECT_EQ(height, 18 + lh + 6);
    // This must be an ASSERT, because the next line indexes calls[0] and would read past the end
    // of an empty vector.
    ASSERT_EQ(seam.calls.size(), 1u);
    EXPECT_FALSE(seam.calls[0].leftOpen);
  }
}

// Each row checks its own text when the dialog is submitted; a refusal keeps the dialog open
// and shows its reason under the row's field.
TEST(DialogKit, RowsAcceptAndRefuseTheirTexts)
{
  // Selects the row built in the switch below, and with it the bounds and the text rule under
  // test.
  enum Kind { Integer, SignedInteger, Number, MoveFrame, Name, Folder, Required };
  struct Case {
    Kind kind;
    const wchar_t* text;
    const wchar_t* refusal; // null: accepted
  };
  // The cases keep bare pointers from c_str(), so these strings must be named locals that outlive
  // the table and stay unchanged; a temporary would leave the pointers dangling.
  const std::wstring invalidRange = kInvalid + L" (8 - 10000)";
  // message, a blank, then the list (which starts with two blanks)
  const std::wstring refusedName = L"\u4F7F\u7528\u3067\u304D\u306A\u3044\u6587\u5B57\u304C\u542B\u307E\u308C\u3066"
                                   L"\u3044\u307E\u3059   \\ / :*? \"'<>|%=,.";
  const std::wstring refusedFolder = L"\u4F7F\u7528\u3067\u304D\u306A\u3044\u6587\u5B57\u304C\u542B\u307E\u308C\u3066"
                                     L"\u3044\u307E\u3059   / :*? \"'<>|%=,.";
  const std::wstring badFormat = L"\u30D5\u30A9\u30FC\u30DE\u30C3\u30C8\u304C\u6B63\u3057\u304F\u3042\u308A\u307E"
                                 L"\u305B\u3093";
  const std::wstring signedRange = kInvalid + L" (-8 - 10000)";
  // Integer bounds are inclusive, outer blanks are ignored, and a number too large for an int gets
  // the ordinary range refusal. Integer rows need the whole text to be a number, so "12abc" fails.
  // A move frame takes a plain number or whole digits with an "f": "2.5" and "15f" pass, "1.5f"
  // does not. Two blanks count as a name, an empty text does not. A folder may be empty, and
  // backslashes must separate non-empty parts, so "\a", "a\" and "a\\b" fail on their format.
  const Case cases[] = {
      {Integer, L"8", nullptr},
      {Integer, L"10000", nullptr},
      {Integer, L" 42 ", nullptr},
      {Integer, L"7", invalidRange.c_str()},
      {Integer, L"10001", invalidRange.c_str()},
      {Integer, L"", invalidRange.c_str()},
      {Integer, L"99999999999", invalidRange.c_str()},
      {SignedInteger, L"-8", nullptr},
      {SignedInteger, L"-9", signedRange.c_str()},
      {SignedInteger, L"12abc", signedRange.c_str()},
      {SignedInteger, L"0x10", signedRange.c_str()},
      {Number, L"2.5", nullptr},
      {MoveFrame, L"5", nullptr},
      {MoveFrame, L"2.5", nullptr},
      {MoveFrame, L"25f", nullptr},
      {MoveFrame, L"15f", nullptr},
      {MoveFrame, L"f", kInvalid.c_str()},
      {MoveFrame, L"5.", kInvalid.c_str()},
      {MoveFrame, L".5", kInvalid.c_str()},
      {MoveFrame, L"5 f", kInvalid.c_str()},
      {MoveFrame, L"f15", kInvalid.c_str()},
      {MoveFrame, L"1.5f", kInvalid.c_str()},
      {Name, L"  ", nullptr},
      {Name, L"a.b", refusedName.c_str()},
      {Name, L"100%", refusedName.c_str()},
      {Name, L"", L"\u5FC5\u9808\u9805\u76EE\u3067\u3059"},
      {Folder, L"", nullptr},
      {Folder, L"a\\b", nullptr},
      {Folder, L"\\a", badFormat.c_str()},
      {Folder, L"a\\", badFormat.c_str()},
      {Folder, L"a\\\\b", badFormat.c_str()},
      {Folder, L"a/b", refusedFolder.c_str()},
      {Required, L"", L"\u5FC5\u9808\u9805\u76EE\u3067\u3059"},
      {Required, L"x", nullptr},
  };
  Settings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kind)) + " '" + QString::fromStdWString(c.text).toStdString() + "'");
    DialogSeam seam;
    DialogTemplate d(L"t");
    Dialog::DialogItem* row = nullptr;
    switch (c.kind) {
    case Integer:
      row = &d.addInteger(L"n", 100, 8, 10000);
      break;
    case SignedInteger:
      row = &d.addInteger(L"n", 100, -8, 10000);
      break;
    case Number:
      row = &d.addNumber(L"n", 1, -1, 1000.5);
      break;
    case MoveFrame:
      row = &d.addMoveFrameText(L"m", L"1");
      break;
    case Name:
      row = &d.addNameText(L"n", L"x");
      break;
    case Folder:
      // The dialog takes ownership of this row, and row only borrows it, so it must not be used
      // after d is gone.
      row = &d.addItem(std::make_unique<Dialog::DialogItemNameFolderComboBox>(L"l", L"x"));
      break;
    case Required:
      row = &d.addText(L"x", true);
      break;
    }
    d.buttonMode = 2; // one row, no OK: Enter submits
    seam.push([&](DialogTemplate& t) {
      DialogTest::type(*row, c.text);
      DialogTest::pressEnter(t);
      if (t.window()->isVisible())
        DialogTest::pressEscape(t);
    });
    const bool ok = d.create();
    EXPECT_EQ(ok, c.refusal == nullptr);
    if (c.refusal) {
      // One press of Enter gives exactly one refusal, and the Escape that follows adds none.
      ASSERT_EQ(seam.refusals.size(), 1u);
      EXPECT_EQ(seam.refusals[0].text, c.refusal);
      EXPECT_EQ(seam.refusals[0].dialogTitle, L"t");
    } else {
      EXPECT_TRUE(seam.refusals.empty());
    }
  }
}

// A number row reads its leading number as std::stod does; what stod refuses, and the
// non-finite values it reads, keep the dialog open.
TEST(DialogKit, NumberRowsReadTheLeadingNumber)
{
  struct Case {
    const wchar_t* text;
    bool accepted;
    double value; // read back when accepted
  };
  // Reading stops at the first character that does not fit: "7 8" gives 7 and "0x10" is read as
  // hexadecimal 16. "1e999" and "1e-400" lie outside the range of a double. "-1.5abc" does read as
  // -1.5, but that is below the minimum of -1, just as 1000.6 is above the maximum.
  const Case cases[] = {
      {L" 2.5 ", true, 2.5},   {L"-1", true, -1},     {L"1e2", true, 100},    {L"3abc", true, 3}, {L"0x10", true, 16},
      {L".5x", true, 0.5},     {L"7 8", true, 7},     {L"abc", false, 0},     {L"", false, 0},    {L"x3", false, 0},
      {L"1e999", false, 0},    {L"1e-400", false, 0}, {L"nan", false, 0},     {L"inf", false, 0}, {L"-inf", false, 0},
      {L"infinity", false, 0}, {L"1000.6", false, 0}, {L"-1.5abc", false, 0},
  };
  const std::wstring refusal = kInvalid + L" (-1 - 1000.5)";
  Settings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdWString(c.text).toStdString());
    DialogSeam seam;
    DialogTemplate d(L"t");
    auto& row = d.addNumber(L"n", 1, -1, 1000.5);
    d.buttonMode = 2;
    seam.push([&](DialogTemplate& t) {
      DialogTest::type(row, c.text);
      DialogTest::pressEnter(t);
      if (t.window()->isVisible())
        DialogTest::pressEscape(t);
    });
    EXPECT_EQ(d.create(), c.accepted);
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(row.value, c.value);
      EXPECT_TRUE(seam.refusals.empty());
    } else {
      // NaN compares false with both bounds, so a range comparison alone would not catch it. This
      // checks that a refused text leaves no such value in the row.
      EXPECT_TRUE(std::isfinite(row.value));
      ASSERT_EQ(seam.refusals.size(), 1u);
      EXPECT_EQ(seam.refusals[0].text, refusal);
    }
  }
}

// The first dialog is submitted and its rows take the typed values; the second is cancelled and
// its rows keep the values they were built with.
TEST(DialogKit, SubmittedValuesAreReadBackAndCancelKeepsThem)
{
  Settings settings;
  DialogSeam seam;
  DialogTemplate d(L"t");
  auto& name = d.addText(L"old", false);
  auto& count = d.addInteger(L"count", 3, -5, 5);
  auto& list = d.addListBox(L"list", 0).addItem(L"a").addItem(L"b");
  seam.push([&](DialogTemplate& t) {
    DialogTest::type(name, L"");
    DialogTest::type(count, L"-4"); // a negative bound lets the field take a minus sign
    list.comboBox()->setCurrentIndex(1);
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(d.create());
  EXPECT_EQ(name.value, L""); // an optional row may be empty
  EXPECT_EQ(count.value, -4);
  EXPECT_EQ(list.index, 1);

  DialogTemplate d2(L"t");
  auto& kept = d2.addText(L"old", false);
  auto& kept2 = d2.addInteger(L"count", 3, 0, 5);
  // The same seam serves a second dialog; its callback is pushed before that dialog's create(),
  // like the first.
  seam.push([&](DialogTemplate& t) {
    DialogTest::type(kept, L"new");
    DialogTest::type(kept2, L"-4"); // digits only: the minus sign is not taken
    EXPECT_EQ(kept2.edit()->text(), QString("4"));
    DialogTest::pressEscape(t);
  });
  // The fields held "new" and "4" when Escape was pressed, yet the values stay "old" and 3: typing
  // alone does not change a row's value.
  EXPECT_FALSE(d2.create());
  EXPECT_EQ(kept.value, L"old");
  EXPECT_EQ(kept2.value, 3);
}

// Row a accepts 5 and row b refuses 50, so the tip has to belong to the second field. The dialog
// stays open, and the same callback corrects b to 6 and submits again.
TEST(DialogKit, RefusalTipSitsUnderTheFieldAndTheFirstRefusalStopsTheSubmit)
{
  Settings settings;
  DialogSeam seam;
  DialogTemplate d(L"t");
  auto& a = d.addInteger(L"a", 1, 0, 9);
  auto& b = d.addInteger(L"b", 1, 0, 9);
  QPoint expected;
  seam.push([&](DialogTemplate& t) {
    DialogTest::type(a, L"5");
    DialogTest::type(b, L"50");
    DialogTest::pressOk(t);
    // Worked out while the window is open, since the position on screen depends on where the
    // dialog was placed. For a field 20 pixels high the point is at y = 21, at the field's left
    // edge.
    expected = b.control->mapToGlobal(QPoint(0, b.control->height() + 1));
    EXPECT_TRUE(t.window()->isVisible());
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::timeout(), 3000);
    DialogTest::type(b, L"6");
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(d.create());
  // Two submits but one refusal: the corrected one adds nothing.
  ASSERT_EQ(seam.refusals.size(), 1u);
  EXPECT_EQ(seam.refusals[0].point, expected);
  EXPECT_EQ(a.value, 5);
  EXPECT_EQ(b.value, 6);
}

namespace {
// Notes the ids of commands that reach the hook, without consuming them.
class HookDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  bool procDialog(QWidget*, const Dialog::DialogMessage& m) override
  {
    if (m.type == Dialog::DialogMessage::Command && m.code == 0)
      commands.push_back(m.id);
    // False leaves the message to the dialog's own handling, so the cancel command is recorded
    // here and still closes the dialog.
    return false;
  }
  std::vector<int> commands;
};
} // namespace

TEST(DialogKit, ButtonsRunTheirCallbacksAndUnknownIdsReachTheHook)
{
  Settings settings;
  DialogSeam seam;
  HookDialog d(std::wstring(70, L'x'));
  d.addText(L"", false);
  int clicked = 0;
  d.addButton(L"extra", [&] { ++clicked; });
  std::wstring title;
  seam.push([&](DialogTemplate& t) {
    title = t.window()->windowTitle().toStdWString();
    DialogTest::click(DialogTest::button(t, "extra"));
    // Only one button was added, so this id has no callback to run; it must turn up in the hook
    // and leave clicked at 1.
    t.command(Dialog::kCommandButton + 5); // beyond the list
    DialogTest::pressEscape(t);
  });
  EXPECT_FALSE(d.create());
  EXPECT_EQ(clicked, 1);
  // The title of 70 characters is cut to 63.
  EXPECT_EQ(title, std::wstring(63, L'x'));
  // The click on "extra" is absent from the list: a command with a callback of its own does not
  // show up in the hook.
  EXPECT_EQ(d.commands, (std::vector<int>{Dialog::kCommandButton + 5, Dialog::kCommandCancel}));
}

// The one test on the real modal loop: a timer types and presses Enter while exec() runs.
TEST(DialogKit, RealModalLoopSubmitsThroughEnter)
{
  Settings settings;
  DialogTemplate d(L"real");
  auto& row = d.addText(L"", true);
  bool ran = false;
  // Must be armed before create(), which blocks until the dialog closes; the timer then fires
  // inside its event loop. The locals captured by reference are still alive at that point.
  QTimer::singleShot(50, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ran = w != nullptr;
    if (!w)
      return;
    DialogTest::type(row, L"typed");
    QTest::keyClick(row.control, Qt::Key_Return);
  });
  // Uses no local variables, because it may fire after the test has returned.
  QTimer::singleShot(3000, [&] {
    if (QWidget* w = QApplication::activeModalWidget())
      QTest::keyClick(w, Qt::Key_Escape); // never hang
  });
  EXPECT_TRUE(d.create());
  // Shows that the modal window was really found.
  EXPECT_TRUE(ran);
  EXPECT_EQ(row.value, L"typed");
}
