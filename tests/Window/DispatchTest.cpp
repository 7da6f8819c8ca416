// Input objects receive mouse, keyboard, IME and drop input from Qt events in the dispatcher's
// order and priority.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>

#include "Window/WindowMenuManager.h"
#include "WindowTestSupport.h"

using namespace WindowTest;
using Log = std::vector<std::string>;

namespace {

// Compares whole log lines, so "o:drag 2,0" is not found in "o:drag 20,0". It tells nothing about
// order or repeats; tests that depend on those compare the complete log instead.
bool contains(const Log& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }

} // namespace

TEST(Dispatch, HitTestByPriorityThenNearestCentreAndDisabledShadows)
{
  Services s;
  Log log;
  // The rectangle is x, y, width and height, followed by the priority. The high object lies inside
  // the low one, so the point 60,60 is in both and priority alone has to decide.
  Recorder low(&log, "low", {0, 0, 200, 200}, 100);
  Recorder high(&log, "high", {50, 50, 100, 100}, 101);
  Recorder sameA(&log, "a", {300, 0, 100, 100}, 100);
  // The two objects share the strip from x 340 to 400 at equal priority, with centres at x 350 and
  // 390. The point 345 is 5 from the first centre and 45 from the second, so "a" wins; at 395 the
  // distances are reversed and "b" wins.
  Recorder sameB(&log, "b", {340, 0, 100, 100}, 100);
  auto* m = s.mouse.get();
  struct Case {
    int x, y;
    Window::WindowMouse* expected;
  } cases[] = {{10, 10, &low}, {60, 60, &high}, {345, 50, &sameA}, {395, 50, &sameB}};
  for (const auto& c : cases) {
    EXPECT_EQ(m->hitTest(s.main(), c.x, c.y), c.expected) << c.x << "," << c.y;
    // A successful hit test leaves the dispatcher locked. Without this the next round would find
    // nothing, as the nested call at the end of the test shows.
    m->unlock();
  }
  high.enabled = false; // a disabled object on top makes the point dead
  // The low object also covers this point, but the disabled one hides it: the search does not fall
  // through to a lower priority.
  EXPECT_EQ(m->hitTest(s.main(), 60, 60), nullptr);
  m->unlock();
  // while an operation runs, nested hit tests find nothing
  ASSERT_EQ(m->hitTest(s.main(), 10, 10), &low);
  EXPECT_EQ(m->hitTest(s.main(), 10, 10), nullptr);
  m->unlock();
}

TEST(Dispatch, PressDragThresholdCaptureAndRelease)
{
  Services s;
  Log log;
  Recorder obj(&log, "o", {100, 100, 50, 50}, 100);
  // Fixed limits replace the values measured from the platform, so the steps below do not depend
  // on its settings.
  s.mouse->dragWidth = s.mouse->dragHeight = 4;
  s.mouse->doubleClickTime = 500;
  press(s.main(), 110, 120);
  // Handlers get coordinates relative to their object: 110,120 minus the corner 100,100 gives
  // 10,20.
  EXPECT_TRUE(contains(log, "o:ldown 10,20"));
  EXPECT_TRUE(obj.pressed);
  move(s.main(), 111, 120, Qt::LeftButton); // below the threshold, too soon
  EXPECT_FALSE(s.mouse->dragging);
  // The test moves its own clock instead of waiting; 600 is past the limit of 500 set above.
  s.now += 600; // after the double-click time a one-pixel move starts the drag
  move(s.main(), 112, 120, Qt::LeftButton);
  EXPECT_TRUE(s.mouse->dragging);
  // A drag reports the whole distance from the press, not from the previous move: 112 - 110 is 2,
  // although the last step was one pixel.
  EXPECT_TRUE(contains(log, "o:drag 2,0"));
  // capture holds the press far outside the object
  move(s.main(), 400, 300, Qt::LeftButton);
  // Again counted from the press at 110,120: 400 - 110 is 290 and 300 - 120 is 180.
  EXPECT_TRUE(contains(log, "o:drag 290,180"));
  release(s.main(), 400, 300);
  // The button-up uses object coordinates even outside the object: 400 - 100 and 300 - 100. The
  // position is kept because the release message has to follow directly after it.
  const auto up = std::find(log.begin(), log.end(), "o:lup 300,200");
  ASSERT_NE(up, log.end());
  // The next line reads the following entry, so the test must stop here if the button-up was the
  // last one.
  ASSERT_NE(up + 1, log.end());
  EXPECT_EQ(*(up + 1), "o:release");
  EXPECT_FALSE(obj.pressed);
  EXPECT_FALSE(s.mouse->armed);
}

TEST(Dispatch, LargeMoveStartsDragAtOnce)
{
  Services s;
  Log log;
  Recorder obj(&log, "o", {0, 0, 300, 300}, 100);
  s.mouse->dragWidth = s.mouse->dragHeight = 4;
  press(s.main(), 10, 10);
  // The distance is exactly 4, so reaching the limit is enough. The clock has not moved since the
  // press, which leaves distance as the sole reason for the drag.
  move(s.main(), 14, 10, Qt::LeftButton);
  EXPECT_TRUE(contains(log, "o:drag 4,0"));
  release(s.main(), 14, 10);
}

TEST(Dispatch, DoubleClickNeedsSamePointWithinTime)
{
  Services s;
  Log log;
  Recorder obj(&log, "o", {0, 0, 300, 300}, 100);
  s.mouse->doubleClickTime = 500;
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  s.now += 100;
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  EXPECT_TRUE(contains(log, "o:ldbl 10,10"));
  s.now += 100;
  // The first press already logged an ldown, and clearing the log makes sure the one found below
  // comes from the third press. That press is still within 500 of the second, so the changed point
  // is what prevents another double click.
  log.clear();
  press(s.main(), 11, 10); // another point resets it
  release(s.main(), 11, 10);
  EXPECT_TRUE(contains(log, "o:ldown 11,10"));
}

TEST(Dispatch, HoverEnterLeaveAndHoverMessage)
{
  Services s;
  Log log;
  Recorder a(&log, "a", {0, 0, 100, 100}, 100);
  // The second object starts at x 100, where the first one ends, so a move to 150 is logged as 50.
  Recorder b(&log, "b", {100, 0, 100, 100}, 100);
  move(s.main(), 10, 10);
  move(s.main(), 150, 10);
  // The hover message is sent by hand, so the test need not rest the pointer and wait for it.
  Window::Message hover;
  hover.id = Window::WM_MOUSEHOVER;
  s.main()->send(hover);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(s.main(), &leave);
  // The complete log fixes the order: the old object is left before the new one is entered, and
  // entering comes before the first move. The hover goes to the object under the last move.
  const Log expected = {"a:enter", "a:move 10,10", "a:leave", "b:enter", "b:move 50,10", "b:hover", "b:leave"};
  EXPECT_EQ(log, expected);
}

TEST(Dispatch, WheelStaysWithObjectUntilPause)
{
  Services s;
  Log log;
  Recorder a(&log, "a", {0, 0, 100, 100}, 100);
  Recorder b(&log, "b", {100, 0, 100, 100}, 100);
  a.takesWheel = b.takesWheel = true;
  s.mouse->doubleClickTime = 500;
  wheel(s.main(), 10, 10, 120);
  // The pause of 100 is below the limit of 500, so the second turn still goes to "a" although the
  // pointer is over "b". The pause of 600 further down ends the gesture.
  s.now += 100;
  wheel(s.main(), 150, 10, -120); // still a's gesture
  s.now += 600;
  wheel(s.main(), 150, 10, -120);
  const Log expected = {"a:wheel 120", "a:wheel -120", "b:wheel -120"};
  EXPECT_EQ(log, expected);
}

TEST(Dispatch, KeysGoToFocusObjectElseShortcutsAltAlwaysToShortcuts)
{
  Services s;
  Log log;
  Recorder field(&log, "f", {0, 0, 100, 100}, 100);
  // One command adds 1 and the other 10, so the total shows which of them ran.
  int runs = 0;
  s.shortcut->registerCommand(
      L"test:x", 'X', [&] { ++runs; }, nullptr, 0);
  s.shortcut->registerCommand(
      L"test:alt-y", Window::kAlt | 'Y', [&] { runs += 10; }, nullptr, 0);
  key(s.main(), Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(runs, 1); // no focus object: the shortcut table
  field.setFocus(true, true);
  key(s.main(), Qt::Key_X, Qt::NoModifier, "x");
  // The count is unchanged: a key taken by the focus object does not run its shortcut as well.
  EXPECT_EQ(runs, 1);
  // One key press gives two entries, the key code 88 for X and then the character code 120 for the
  // small x.
  EXPECT_TRUE(contains(log, "f:key 88"));
  EXPECT_TRUE(contains(log, "f:char 120"));
  key(s.main(), Qt::Key_Y, Qt::AltModifier, "y");
  EXPECT_EQ(runs, 11); // Alt combinations always reach the table
  // IME results arrive as characters, one per UTF-16 unit
  log.clear();
  QInputMethodEvent ime;
  // The bytes encode U+1F600, which lies outside the 16-bit range and becomes the surrogate pair
  // 55357, 56832. The two characters before it take one unit each.
  ime.setCommitString(QString::fromUtf8("日本\xF0\x9F\x98\x80"));
  QCoreApplication::sendEvent(s.main(), &ime);
  const Log expected = {"f:char 26085", "f:char 26412", "f:char 55357", "f:char 56832"};
  EXPECT_EQ(log, expected);
  // a press elsewhere takes the focus away
  Recorder other(&log, "o", {200, 0, 100, 100}, 100);
  press(s.main(), 210, 10);
  release(s.main(), 210, 10);
  EXPECT_TRUE(contains(log, "f:killfocus"));
  EXPECT_EQ(s.mouse->focusObject, nullptr);
}

TEST(Dispatch, RightClickThatTakesFocusOpensNoContextMenu)
{
  Services s;
  Log log;
  Recorder field(&log, "f", {0, 0, 100, 100}, 100);
  Recorder list(&log, "l", {200, 0, 100, 100}, 100);
  list.takesRightButton = list.takesContextMenu = true;
  list.captures = false;
  // Focus on another object is what makes the first right click special. That click takes the
  // focus away, so the same click repeated below opens the menu.
  field.setFocus(true);
  press(s.main(), 210, 10, Qt::RightButton);
  release(s.main(), 210, 10, Qt::RightButton);
  EXPECT_FALSE(contains(log, "l:context"));
  press(s.main(), 210, 10, Qt::RightButton);
  release(s.main(), 210, 10, Qt::RightButton);
  EXPECT_TRUE(contains(log, "l:context"));
}

TEST(Dispatch, AltLeftDragBecomesRightPress)
{
  Services s;
  Log log;
  Recorder o(&log, "o", {0, 0, 300, 300}, 100);
  o.takesRightButton = true;
  s.mouse->altLeftClickToRightClick = true;
  press(s.main(), 10, 10, Qt::LeftButton, Qt::AltModifier);
  // No Alt is passed here or at the release: the press alone decides the conversion, and the drag
  // keeps running without the key.
  move(s.main(), 30, 10, Qt::LeftButton);
  release(s.main(), 30, 10);
  EXPECT_TRUE(contains(log, "o:rdown"));
  EXPECT_FALSE(contains(log, "o:ldown 10,10"));
  EXPECT_TRUE(contains(log, "o:drag 20,0"));
  // The button that goes up is the left one, so the object sees a left button-up even though its
  // press arrived as a right one.
  EXPECT_TRUE(contains(log, "o:lup 30,10"));
  EXPECT_EQ(log.back(), "o:release");
}

TEST(Dispatch, DroppedFilesReachObjectUnderCursorAsThreeMessages)
{
  Services s;
  Log log;
  Recorder a(&log, "a", {0, 0, 100, 100}, 100);
  Recorder b(&log, "b", {100, 0, 100, 100}, 100);
  a.takesFileDrop = b.takesFileDrop = true;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/clip one.avi"), QUrl::fromLocalFile("/tmp/b.wav")});
  // Qt gives positions in the whole widget, while objects count from the top of the client area.
  // Adding this offset makes y 10 in the widget events mean y 10 for the objects.
  const int top = s.main()->clientTop();
  QDragEnterEvent enter(QPoint(10, 10 + top), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s.main(), &enter);
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDragMoveEvent over(QPoint(150, 10 + top), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s.main(), &over);
  QDropEvent drop(QPointF(150, 10 + top), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s.main(), &drop);
  // Moving to another object first ends the drag on the old one, and a drop is followed by a
  // leave, so no object stays in its drag state. The path arrives with its blank as a plain file
  // path.
  const Log expected = {"a:dragover 2", "a:dragleave", "b:dragover 2", "b:drop /tmp/clip one.avi", "b:dragleave"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(s.mouse->dragOverObject, nullptr);
  // anything that is not a list of files is refused without telling the window
  log.clear();
  QMimeData textOnly;
  textOnly.setText("hello");
  QDragEnterEvent refused(QPoint(10, 10 + top), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(s.main(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_TRUE(log.empty());
}

TEST(Dispatch, RemovedObjectLeavesNoReference)
{
  Services s;
  Log log;
  // Held by pointer so that the object can be destroyed between press and release, while it has
  // the focus and is the press target.
  auto obj = std::make_unique<Recorder>(&log, "o", Window::Rect{0, 0, 100, 100}, 100);
  obj->setFocus(true);
  press(s.main(), 10, 10);
  obj.reset();
  EXPECT_EQ(s.mouse->focusObject, nullptr);
  EXPECT_EQ(s.mouse->pressTarget, nullptr);
  EXPECT_EQ(s.mouse->hoveredObject, nullptr);
  // The button is still down for the dispatcher's caller, so input goes on after the object is
  // gone. A pointer kept anywhere would be used here.
  move(s.main(), 20, 20, Qt::LeftButton);
  release(s.main(), 20, 20);
}

TEST(Dispatch, ObjectThatDeletesItselfInItsHandlerIsNeverTouchedAgain)
{
  // A press on a group tab rebuilds the placement: the tab is deleted inside its own handler and a
  // new one takes its place.
  enum Handler { LeftPress, RightPress, Enter };
  struct Replaced : Recorder {
    // The slot is a reference to the very pointer that owns this object, which lets a handler
    // replace its own object.
    Replaced(Log* log, std::unique_ptr<Recorder>& slot, Handler handler)
        : Recorder(log, "old", {0, 0, 100, 100}, 100), log(log), slot(slot), handler(handler)
    {
      // Without this the right press would not be delivered to the object and the second case
      // would not rebuild anything.
      takesRightButton = true;
    }
    void procLButtonDown(int x, int y) override { handler == LeftPress ? rebuild() : Recorder::procLButtonDown(x, y); }
    void procRButtonDown(int x, int y) override { handler == RightPress ? rebuild() : Recorder::procRButtonDown(x, y); }
    void procMouseEnter() override { handler == Enter ? rebuild() : Recorder::procMouseEnter(); }
    void rebuild()
    {
      // The assignment below destroys this object and its members, so the log pointer is copied to
      // a local first. The new object is built before the old one goes, so for a moment both
      // exist.
      Log* into = log;
      slot = std::make_unique<Recorder>(into, "new", Window::Rect{0, 0, 100, 100}, 100); // deletes this
      into->push_back("rebuilt");
    }
    Log* log;
    std::unique_ptr<Recorder>& slot;
    Handler handler;
  };
  for (Handler handler : {LeftPress, RightPress, Enter}) {
    SCOPED_TRACE(handler);
    Services s;
    Log log;
    std::unique_ptr<Recorder> slot;
    slot = std::make_unique<Replaced>(&log, slot, handler);
    // In the Enter case this move already triggers the rebuild, so no press follows. In the other
    // two it makes the old object the hovered one before the press.
    move(s.main(), 10, 10);
    if (handler != Enter)
      press(s.main(), 10, 10, handler == LeftPress ? Qt::LeftButton : Qt::RightButton);
    // Being the last entry shows that nothing more was delivered to either object after the
    // handler returned.
    ASSERT_EQ(log.back(), "rebuilt") << ::testing::PrintToString(log);
    EXPECT_EQ(s.mouse->pressTarget, nullptr);
    EXPECT_EQ(s.mouse->hoveredObject, nullptr);
    EXPECT_FALSE(s.mouse->armed);
    EXPECT_FALSE(slot->pressed);
    // The replacement is registered exactly once; the clean-up for the old object must not remove
    // or repeat it.
    EXPECT_EQ(std::count(s.mouse->registry().begin(), s.mouse->registry().end(), slot.get()), 1);
    release(s.main(), 10, 10, handler == RightPress ? Qt::RightButton : Qt::LeftButton);
    // The new object takes the next input.
    log.clear();
    // Later in time and at another point, so that the next press counts as a plain one and not as
    // a double click.
    s.now += 1000;
    move(s.main(), 30, 30);
    press(s.main(), 30, 30);
    release(s.main(), 30, 30);
    EXPECT_EQ(log, (Log{"new:enter", "new:move 30,30", "new:ldown 30,30", "new:lup 30,30", "new:release"}));
  }
}

TEST(Dispatch, ActivationClickOnTheLastPressedObjectIsEaten)
{
  Services s;
  Log log;
  Recorder a(&log, "a", {0, 0, 100, 100}, 100);
  Recorder b(&log, "b", {100, 0, 100, 100}, 100);
  s.main()->activateWindow();
  QApplication::processEvents();
  // This click makes "a" the last pressed object, the condition for the later activation click to
  // be eaten.
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  if (s.main()->isActiveWindow())
    GTEST_SKIP() << "the platform does not move activation";
  log.clear();
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  EXPECT_FALSE(contains(log, "a:ldown 10,10"));
  // The eaten click may have activated the main window, so the activation is moved away again
  // before the second case.
  other.activateWindow();
  QApplication::processEvents();
  log.clear();
  press(s.main(), 150, 10); // another object: activates and is delivered
  release(s.main(), 150, 10);
  EXPECT_TRUE(contains(log, "b:ldown 50,10"));
}
