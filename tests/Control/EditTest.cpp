// The text editor under real keys, characters, clicks and input-method events: line ends,
// filters, surrogate pairs, word and line selection, the delete keys, Tab groups, centring,
// the hidden mouse cursor, focus loss, the edit menu, the composition and the tied scroll bar.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include "Control/EditControl.h"
#include "Control/EditScrollBarControl.h"
#include "ControlTestSupport.h"
#include "Window/PopupMenu.h"

using namespace ControlTest;
using Window::StyleBrushList;

namespace {

// An editor as wide as the area, with a count of its change notices. Text set through setText() is
// not counted, so changes holds only what came from input.
struct EditFixture : Fixture {
  explicit EditFixture(int w = 300, int h = 100) : Fixture(w, h), edit(&area, 0, w)
  {
    edit.onChange = [this](Control::EditControl*) { ++changes; };
  }
  void setText(const QString& t, int caretAt = 0)
  {
    edit.text = t;
    // Caret, anchor and both selection ends go to the same index, so nothing is selected and no
    // index of the old text is left that could lie beyond the new one.
    edit.caret = edit.anchor = caretAt;
    edit.selectionStart = edit.selectionEnd = caretAt;
    edit.updateText();
    edit.updateScroll();
  }
  // The click also places the caret near the start of the text. A test that needs another position
  // therefore has to set the caret after this call, whatever it passed to setText().
  void focus()
  {
    later();
    click(edit, 5, 5);
  }
  void type(const QString& s, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    // Letters get their own key code, 'x' being Key_A + 23; this holds for a to z only. Other
    // characters go as an unknown key and count through their text alone.
    for (QChar c : s)
      WindowTest::key(win(), c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_unknown, m, QString(c));
  }
  // The typed text is the character that comes with the key, such as "\b" for Backspace or "\x01"
  // for Ctrl+A. Arrow keys have none.
  void key(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& typed = {})
  {
    WindowTest::key(win(), qtKey, m, typed);
  }
  // the window x of the caret boundary at a text index, on the first line
  int xOf(int index) { return edit.full.x + 4 - edit.scrollX + int(edit.cursorX(index)); }
  Control::EditControl edit;
  int changes = 0;
};

const QString kPair = QString::fromUtf16(u"\U0001F600"); // two UTF-16 units

} // namespace

TEST(Edit, LineEndsBecomeLineFeeds)
{
  EditFixture f;
  // Six characters go in and five remain: the pair \r\n becomes one line feed and the single \r
  // another.
  f.setText(QStringLiteral("a\r\nb\rc"));
  EXPECT_EQ(f.edit.text, QStringLiteral("a\nb\nc"));
  EXPECT_EQ(f.edit.text.size(), 5);
  EXPECT_EQ(f.edit.lineCount(), 3);
}

TEST(Edit, FilterRefusesCharactersButStillErasesAndNotifies)
{
  EditFixture f;
  // Without the backslash, "+-." would be a range from + (0x2B) to . (0x2E) and would let the
  // comma (0x2C) through.
  f.edit.filter = L"[0-9+\\-.]";
  f.setText(QStringLiteral("123"));
  f.focus();
  f.key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")); // select all
  // The refused x still replaces the selection, with nothing, so the text is emptied and one
  // change is reported.
  f.type(QStringLiteral("x"));
  EXPECT_EQ(f.edit.text, QString());
  EXPECT_EQ(f.changes, 1);
  QGuiApplication::clipboard()->setText(QStringLiteral("x1y2"));
  f.key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  // The filter works on each pasted character by itself: x and y are dropped, while the digits
  // between them stay.
  EXPECT_EQ(f.edit.text, QStringLiteral("12"));
  f.type(QStringLiteral(","));
  EXPECT_EQ(f.edit.text, QStringLiteral("12")); // an escaped minus makes no range over the comma
}

TEST(Edit, CaretNeverSplitsASurrogatePair)
{
  EditFixture f;
  // The indices are a 0, the pair 1 and 2, b 3, the line feed 4, c 5, the second pair 6 and 7, and
  // the end 8. The carets that would split a pair are thus 2 and 7.
  f.setText(QStringLiteral("a") + kPair + QStringLiteral("b\nc") + kPair, 0);
  f.focus();
  const int y = f.edit.full.y + 10;
  // clicks anywhere across the pair land before or after it
  for (int x = f.xOf(1) - 1; x <= f.xOf(3) + 1; ++x) {
    // Without this the quick clicks would count as double clicks and select words instead of
    // placing the caret.
    f.later();
    WindowTest::press(f.win(), x, y);
    WindowTest::release(f.win(), x, y);
    EXPECT_NE(f.edit.caret, 2) << x;
  }
  f.edit.caret = 1;
  f.key(Qt::Key_Right);
  EXPECT_EQ(f.edit.caret, 3);
  f.key(Qt::Key_Left);
  EXPECT_EQ(f.edit.caret, 1);
  f.key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(f.edit.caret, 8);
  // Up and Down look for the place nearest to the old x on the other line, which may fall within a
  // pair there; the result must still be one of its edges.
  f.key(Qt::Key_Up);
  EXPECT_NE(f.edit.caret, 2);
  f.key(Qt::Key_Down);
  EXPECT_NE(f.edit.caret, 7);
  // a drag over the pair selects it whole
  f.later();
  // The drag aims at index 2, the inside of the pair, where a selection end would cut it in half.
  WindowTest::drag(f.win(), f.xOf(0), y, f.xOf(2) - 1, y);
  EXPECT_NE(f.edit.selectionEnd, 2);
  // Backspace and Delete remove both units
  f.setText(QStringLiteral("a") + kPair + QStringLiteral("b"), 3);
  f.key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  EXPECT_EQ(f.edit.text, QStringLiteral("ab"));
  f.setText(QStringLiteral("a") + kPair + QStringLiteral("b"), 1);
  f.key(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
  EXPECT_EQ(f.edit.text, QStringLiteral("ab"));
}

// In the first case Ctrl+Delete removes "e two" and keeps the line feed. The other two both lose
// the b: with Shift the caret steps back from 2 to 1, without it the caret stays at 1.
TEST(Edit, DeleteKeys)
{
  struct Case {
    const char* text;
    int caret;
    Qt::KeyboardModifiers mods;
    const char* expected;
    int caretAfter;
  } cases[] = {
      {"one two\nthree", 2, Qt::ControlModifier, "on\nthree", 2}, // to the end of the line, not the word
      {"abc", 2, Qt::ShiftModifier, "ac", 1},                     // no selection: the character before
      {"abc", 1, Qt::NoModifier, "ac", 1},
  };
  for (const Case& c : cases) {
    EditFixture f;
    f.setText(QString::fromUtf8(c.text), 0);
    f.focus();
    // Set only now, because the click in focus() has just moved the caret.
    f.edit.caret = c.caret;
    f.key(Qt::Key_Delete, c.mods, QStringLiteral("\x7f"));
    EXPECT_EQ(f.edit.text, QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(f.edit.caret, c.caretAfter) << c.text;
  }
}

// The second line starts at index 4, so column 1 is index 1 above and index 5 below. At the outer
// lines the caret keeps its column and does not jump to the start or end of the text.
TEST(Edit, UpOnTheFirstLineAndDownOnTheLastStay)
{
  EditFixture f;
  f.setText(QStringLiteral("abc\ndef"), 1);
  f.focus();
  f.edit.caret = 1;
  f.key(Qt::Key_Up);
  EXPECT_EQ(f.edit.caret, 1);
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.edit.caret, 5);
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.edit.caret, 5);
  f.key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(f.edit.caret, 1);
  // The selection bounds stay in ascending order although the caret is at the lower end after
  // moving up.
  EXPECT_EQ(f.edit.selectionStart, 1);
  EXPECT_EQ(f.edit.selectionEnd, 5);
}

TEST(Edit, DoubleClickSelectsTheWordThenTheLine)
{
  EditFixture f;
  f.setText(QStringLiteral("x = foo(bar)\nnext"));
  f.focus();
  // Index 9 is between the b and the a of "bar", so the word ends at the parentheses on both
  // sides.
  const int x = f.xOf(9), y = f.edit.full.y + 10;
  f.later();
  // The clock stands still between these presses and the one after the loop, so the third counts
  // as part of the same series and widens the word to its line, without the line feed.
  for (int i = 0; i < 2; ++i) {
    WindowTest::press(f.win(), x, y);
    WindowTest::release(f.win(), x, y);
  }
  EXPECT_EQ(f.edit.selectedText(), QStringLiteral("bar"));
  WindowTest::press(f.win(), x, y);
  WindowTest::release(f.win(), x, y);
  EXPECT_EQ(f.edit.selectedText(), QStringLiteral("x = foo(bar)"));
  // a shift-drag extends from the anchor
  f.later();
  WindowTest::press(f.win(), f.xOf(2), y);
  WindowTest::release(f.win(), f.xOf(2), y);
  f.later();
  // The plain click before set the anchor to 2. The drag starts at 4 but the selection runs from 2
  // to 7, which is "= foo".
  WindowTest::drag(f.win(), f.xOf(4), y, f.xOf(7), y, Qt::ShiftModifier);
  EXPECT_EQ(f.edit.selectedText(), QStringLiteral("= foo"));
}

TEST(Edit, TabInsertsWithoutAGroupAndSkipsHiddenMembers)
{
  EditFixture f;
  f.focus();
  f.key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(f.edit.text, QStringLiteral("\t"));
  Control::EditControl other(&f.area, 0, 100);
  // The group holds plain pointers to its members, shared by all of them. This is why a member
  // that is destroyed has to clear it: the others would otherwise step to a dead editor.
  auto group = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  group->push_back(&f.edit);
  group->push_back(&other);
  f.edit.focusGroup = other.focusGroup = group;
  other.hitTestable = false;
  f.key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  // Once there is a group, Tab is no longer a character, even when no other member can take the
  // focus.
  EXPECT_EQ(f.edit.text, QStringLiteral("\t")); // nothing takes it
  EXPECT_TRUE(f.edit.focused);
  other.hitTestable = true;
  f.key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_TRUE(other.focused);
  EXPECT_FALSE(f.edit.focused);
  EXPECT_EQ(f.s.mouse->focusObject, &other);
  {
    // The inner block ends the life of this editor while the other two are still in the group.
    Control::EditControl third(&f.area, 0, 100);
    third.focusGroup = group;
    group->push_back(&third);
  }
  EXPECT_TRUE(group->empty()); // a member that goes breaks the group up
}

TEST(Edit, ShortTextIsDrawnCentredWithNegativeOffsets)
{
  EditFixture f(300, 40);
  f.edit.centerHorizontal = f.edit.centerVertical = true;
  f.setText(QStringLiteral("WW"));
  // Text is drawn at 4 - scrollX, so a negative offset moves it to the right; -120 would start it
  // at x = 124.
  EXPECT_LT(f.edit.scrollX, 0);
  EXPECT_LT(f.edit.scrollY, 0);
  f.edit.procPaint();
  int first = -1, last = -1;
  const QColor bg = f.colour(StyleBrushList::Background);
  // Looks for the first and last column with anything but background, leaving out a border of 4
  // pixels. Their middle should be half the width of 300; the tolerance of 3 allows for the uneven
  // space around the glyphs.
  for (int x = 4; x < 296; ++x)
    for (int y = 4; y < 36; ++y)
      if (f.pixel(f.edit, x, y) != bg) {
        if (first < 0)
          first = x;
        last = x;
      }
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, 150, 3);
}

TEST(Edit, TypingHidesTheMouseCursorAndFocusLossClearsTheSelection)
{
  EditFixture f;
  f.setText(QStringLiteral("keep"));
  f.focus();
  f.type(QStringLiteral("x"));
  EXPECT_EQ(f.s.mouse->appliedCursor, Window::MouseCursor::Hidden);
  f.moveTo(f.edit, 30, 30);
  EXPECT_EQ(f.s.mouse->appliedCursor, Window::MouseCursor::IBeam);
  f.key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  EXPECT_TRUE(f.edit.hasSelection());
  f.later();
  // The area is 100 high, so a y of 150 is below the editor.
  f.click(f.area, 0, 150); // elsewhere: the editor loses the focus
  EXPECT_FALSE(f.edit.focused);
  EXPECT_FALSE(f.edit.hasSelection());
  EXPECT_EQ(f.edit.text, QStringLiteral("xkeep"));
}

TEST(Edit, EditMenuCutsCopiesPastesAndSelectsAll)
{
  EditFixture f;
  f.edit.editMenu = true;
  f.setText(QStringLiteral("hello"));
  f.focus();
  // Right-clicks the editor, picks the entry with this caption and returns the captions that were
  // offered. If none matches, the chooser answers 0.
  auto choose = [&](const QString& caption) {
    QStringList seen;
    Window::PopupMenu::chooser = [&](QMenu& m) {
      int id = 0;
      for (QAction* a : m.actions()) {
        seen << a->text();
        if (a->text() == caption)
          id = a->data().toInt();
      }
      return id;
    };
    f.later();
    WindowTest::press(f.win(), f.edit.full.x + 20, f.edit.full.y + 10, Qt::RightButton);
    WindowTest::release(f.win(), f.edit.full.x + 20, f.edit.full.y + 10, Qt::RightButton);
    // The chooser refers to locals of this call and must not outlive it.
    Window::PopupMenu::chooser = nullptr;
    return seen;
  };
  // The entries depend on the selection: with none there is nothing to cut, copy or delete.
  // Selecting all here is what gives the next call its longer menu, so the right press must keep
  // the selection.
  EXPECT_EQ(choose(QStringLiteral("すべてを選択")), QStringList({"貼り付け", "すべてを選択"}));
  EXPECT_EQ(choose(QStringLiteral("切り取り")), QStringList({"切り取り", "コピー", "貼り付け", "削除"}));
  EXPECT_EQ(f.edit.text, QString());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
  choose(QStringLiteral("貼り付け"));
  choose(QStringLiteral("貼り付け"));
  // Had the first paste left its text selected, the second would have replaced it and only one
  // "hello" would remain.
  EXPECT_EQ(f.edit.text, QStringLiteral("hellohello"));
}

TEST(Edit, InputMethodCommitsAndShowsTheComposition)
{
  EditFixture f;
  f.setText(QStringLiteral("ab"));
  f.focus();
  f.edit.caret = 1;
  QInputMethodEvent pre(QStringLiteral("かな"), {});
  QCoreApplication::sendEvent(f.win(), &pre);
  EXPECT_EQ(f.edit.preedit(), QStringLiteral("かな"));
  EXPECT_EQ(f.edit.text, QStringLiteral("ab")); // not in the text yet
  // the composition's underline is drawn at the caret
  const int x = f.xOf(1) - f.edit.full.x + 2;
  // The last pixel row of the first line, which starts 4 pixels down: a line height of 20 gives
  // row 23.
  const int lineBottom = 4 + int(f.edit.lineHeight(0)) - 1;
  EXPECT_EQ(f.pixel(f.edit, x, lineBottom), f.colour(StyleBrushList::Text));
  const QRect caret = f.win()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // An input method places its window by this rectangle, so it has to be in window coordinates, as
  // xOf() is.
  EXPECT_EQ(caret.x(), f.xOf(1));
  // An event built this way has an empty composition, so it ends the one shown as it inserts two
  // characters at index 1. Only this counts as a change.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("仮名"));
  QCoreApplication::sendEvent(f.win(), &commit);
  EXPECT_EQ(f.edit.text, QStringLiteral("a仮名b"));
  EXPECT_EQ(f.edit.caret, 3);
  EXPECT_EQ(f.edit.preedit(), QString());
  EXPECT_EQ(f.changes, 1);
}

TEST(Edit, TiedScrollBarFollowsAndScrollsTheText)
{
  EditFixture f(300, 100);
  Control::EditScrollBarControl bar(&f.area, &f.edit, -20, 20);
  // Keeps the right 20 pixels of the area free for the bar.
  f.edit.anchorW = -20;
  f.host.controls.layout();
  QString lines;
  // Thirty lines are far more than 100 pixels can show, which leaves enough way to scroll back a
  // full step from the end.
  for (int i = 0; i < 30; ++i)
    lines += QStringLiteral("line %1\n").arg(i);
  f.setText(lines, 0);
  f.focus();
  EXPECT_GT(bar.maximum, f.edit.full.height);
  f.key(Qt::Key_End, Qt::ControlModifier); // to the end: the bar follows
  EXPECT_EQ(bar.viewStart, f.edit.scrollY);
  EXPECT_GT(bar.viewStart, 0);
  const int before = f.edit.scrollY;
  WindowTest::wheel(f.win(), f.edit.full.x + 50, f.edit.full.y + 50, 120); // away from the user: back
  EXPECT_EQ(f.edit.scrollY, before - bar.step);
}
