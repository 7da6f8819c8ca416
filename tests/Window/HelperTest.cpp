// Tool tips, the drop-down list, the balloon fallback, waitable descriptors, the UI lock and the
// close question of the main window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "Event/EventCommandType.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "Sync/Timer.h"
#include "Window/ListBox.h"
#include "Window/PopupMenu.h"
#include "Window/Subclass.h"
#include "Window/ToolTips.h"
#include "Window/WindowFooter.h"
#include "WindowTestSupport.h"

using namespace WindowTest;
using Window::ToolTips;

namespace {

// Runs the loop for the full time, without an early end. This suits checks that something does not
// happen, such as a cancelled timer.
void waitMs(int ms)
{
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the loop until the condition holds (or a generous limit passes).
template <class F>
void waitFor(F done)
{
  // The result does not tell whether the condition came true or the 2000 ms ran out, so callers
  // check the condition again afterwards.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 2000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// Shows a timed tip when pressed, as a button that answers with a hint.
class HintOnPress : public Window::WindowMouse {
public:
  HintOnPress() : WindowMouse(Window::WindowService::Get()->mainWindow, &area, 1000) {}
  // The tip appears during the press, so the release of the same click arrives while it is already
  // visible and must not take it down for good.
  void procLButtonDown(int, int) override { ToolTips::show(QPoint(40, 40), L"hint", 3000); }
  // Covers the top left 50 by 50 pixels: the click at 10,10 hits it, the ones at 100,100 miss it.
  Window::Rect area{0, 0, 50, 50};
};

TEST(ToolTips, ATimedTipOutlastsTheReleaseOfTheClickThatShowedItOnly)
{
  Services s;
  HintOnPress button;
  auto click = [&](int x, int y) {
    // Time passes between clicks so that two at the same point are not taken for a double click.
    s.now += 1000;
    press(s.main(), x, y);
    release(s.main(), x, y);
  };
  auto turns = [] {
    for (int turn = 0; turn < 3; ++turn) // a tip put back is back after one turn
      QApplication::processEvents();
  };
  click(10, 10);
  turns();
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("hint"));
  // A click elsewhere takes it down, also a tip that no click showed.
  click(100, 100);
  turns();
  EXPECT_FALSE(QToolTip::isVisible());
  // This tip comes from a direct call, as one shown while typing would, so there is no click whose
  // release it could outlast.
  ToolTips::show(QPoint(40, 40), L"typed", 3000);
  click(100, 100);
  turns();
  EXPECT_FALSE(QToolTip::isVisible());
  // The tip is shared by the whole program, so it is taken down before the next test.
  ToolTips::hide();
}

// The last argument of show selects the behaviour: 0 stays through mouse moves, -1 goes with the
// next move, and a positive value is a time in milliseconds.
TEST(ToolTips, TimeoutsAndTextLimit)
{
  Services s;
  ToolTips::show(QPoint(10, 10), L"stays", 0);
  move(s.main(), 5, 5);
  move(s.main(), 6, 6);
  EXPECT_TRUE(ToolTips::shown());
  ToolTips::show(QPoint(10, 10), L"tracking", -1);
  move(s.main(), 7, 7);
  EXPECT_FALSE(ToolTips::shown());
  ToolTips::show(QPoint(10, 10), L"timed", 50);
  ToolTips::show(QPoint(10, 10), L"timed", 0); // cancels the pending timer
  // 120 ms is well past the 50 ms of the replaced tip, so a timer left running would have closed
  // the new one by now.
  waitMs(120);
  EXPECT_TRUE(ToolTips::shown());
  ToolTips::show(QPoint(10, 10), L"timed", 50);
  waitFor([] { return !ToolTips::shown(); });
  EXPECT_FALSE(ToolTips::shown());
  ToolTips::show(QPoint(10, 10), std::wstring(2000, L'x'), 0);
  // The 2000 characters are cut to 1023 when the tip is stored.
  EXPECT_EQ(ToolTips::text().size(), 1023u);
  ToolTips::hide();
}

TEST(ListBox, HeightChoiceAndClose)
{
  Services s;
  EXPECT_EQ(Window::ListBox::listHeight(800, 20, 100), 260);
  // Three rows of 20 make 60, and 4 more pixels are added. A hundred rows do not get their 2000
  // pixels but stop at 260.
  EXPECT_EQ(Window::ListBox::listHeight(800, 20, 3), 64);
  int chosen = -1;
  Window::ListBox::initialize();
  // The index is captured by value, since the loop variable is gone when an item is chosen; the
  // result is captured by reference so that the test can read it.
  for (int i = 0; i < 5; ++i)
    Window::ListBox::addItem(QString::number(i), [&, i] { chosen = i; });
  Window::ListBox::setInitialSelection(2);
  // The list identifies its owner by address, so a plain local is enough and its value does not
  // matter.
  int owner = 0;
  Window::ListBox::show(s.main(), 10, 10, 100, 20, &owner);
  EXPECT_TRUE(Window::ListBox::isOpenFor(&owner));
  // The selection starts at 2, so one step down chooses item 3, and its function runs without the
  // list closing.
  Window::ListBox::moveSelection(+1); // a wheel turn chooses while open
  EXPECT_EQ(chosen, 3);
  Window::ListBox::handleEvent(Window::WM_LBUTTONDOWN, 0, 0, true, 0); // Ctrl click keeps it open
  EXPECT_TRUE(Window::ListBox::isOpen());
  // Reset first, as the wheel turn left 3 here and the check after escape could not tell an old
  // value from a new call.
  chosen = -1;
  Window::ListBox::handleEvent(Window::WM_KEYDOWN, 0, 0, false, Window::VK_ESCAPE);
  EXPECT_FALSE(Window::ListBox::isOpen());
  EXPECT_EQ(chosen, -1); // escape calls no item function
}

TEST(ListBox, OpenListGoesWithTheMainWindow)
{
  {
    Services s;
    Window::ListBox::initialize();
    bool called = false;
    Window::ListBox::addItem(QStringLiteral("a"), [&] { called = true; });
    int owner = 0;
    Window::ListBox::show(s.main(), 10, 10, 100, 20, &owner);
    // With the focus on the list, destroying it also causes focus events, the harder case for the
    // clean-up.
    Window::ListBox::widget()->setFocus();
    ASSERT_TRUE(Window::ListBox::isOpen());
    // The services end with the list open and focused: its events while it is destroyed reach
    // nothing of it.
  }
  // The list is held statically and outlives no main window: its pointer has to be cleared with
  // the services, or the second half of the test would use a destroyed widget.
  EXPECT_EQ(Window::ListBox::widget(), nullptr);
  EXPECT_FALSE(Window::ListBox::isOpen());
  Services again;
  Window::ListBox::initialize();
  Window::ListBox::addItem(QStringLiteral("b"), [] {});
  int owner = 0;
  Window::ListBox::show(again.main(), 10, 10, 100, 20, &owner);
  EXPECT_TRUE(Window::ListBox::isOpenFor(&owner));
  Window::ListBox::hide();
}

TEST(TrayBalloon, FallsBackToFooterWithoutTray)
{
  Services s;
  Window::WindowFooter& footer = *s.service->footer;
  // Gives the footer a text of its own, which removing the balloon has to leave in place or bring
  // back.
  footer.setText(L"status", nullptr);
  s.service->showOutputBalloon();
  EXPECT_TRUE(s.service->balloonShown());
  // With a tray the footer is not expected to carry the message, so its text is checked just
  // without one. The checks after the removal hold in both cases.
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    EXPECT_EQ(footer.leftText, L"ファイル出力が完了しました");
  s.service->removeOutputBalloon();
  EXPECT_FALSE(s.service->balloonShown());
  EXPECT_EQ(footer.leftText, L"status"); // the footer's own text again
  // A text that replaced the balloon meanwhile stays.
  s.service->showOutputBalloon();
  footer.setText(L"newer", nullptr);
  s.service->removeOutputBalloon();
  // Putting "status" back here would overwrite a text newer than the balloon.
  EXPECT_EQ(footer.leftText, L"newer");
}

TEST(WindowService, MeasuresInputMetricsFromTheStyleHints)
{
  QStyleHints* hints = QGuiApplication::styleHints();
  // The style hints belong to the whole application, so the old values are kept and put back at
  // the end.
  const int oldDrag = hints->startDragDistance();
  const int oldFlash = hints->cursorFlashTime();
  const int oldDoubleClick = hints->mouseDoubleClickInterval();
  struct Case {
    int drag, flash, doubleClick;
    int dragWant, caretWant;
  };
  // The caret time is half the flash time: 1060 gives 530, and 1001 gives 500 because the division
  // drops the rest. A flash time of 0 gives 500, a drag distance of 0 is raised to 1, and a
  // double-click time of 0 becomes 500.
  for (const Case& c :
       {Case{0, 1060, 321, 1, 530}, Case{1, 0, 400, 1, 500}, Case{2, 1001, 0, 2, 500}, Case{9, 800, 250, 9, 400}}) {
    SCOPED_TRACE(c.drag);
    hints->setStartDragDistance(c.drag);
    hints->setCursorFlashTime(c.flash);
    hints->setMouseDoubleClickInterval(c.doubleClick);
    // Built after the hints are set, because the values are measured while the services start.
    Services s;
    const auto& sys = Setting::SettingService::Get()->system;
    const int rate = hints->keyboardAutoRepeatRate();
    // The hint is a rate per second and the setting an interval in milliseconds, so a rate of 30
    // would give 33. A rate of 0 must not be divided by and gives 100.
    EXPECT_EQ(sys.keyRepeatInterval, rate > 0 ? 1000 / rate : 100);
    EXPECT_EQ(sys.keyRepeatDelay, 500); // the hints have no repeat delay
    EXPECT_EQ(sys.caretBlinkTime, c.caretWant);
    EXPECT_EQ(sys.dragWidth, c.dragWant);
    EXPECT_EQ(sys.dragHeight, c.dragWant);
    const int doubleClickWant = c.doubleClick > 0 ? c.doubleClick : 500;
    EXPECT_EQ(sys.doubleClickTime, doubleClickWant);
    // the dispatcher, created before the window service, uses the measured values
    EXPECT_EQ(s.mouse->dragWidth, c.dragWant);
    EXPECT_EQ(s.mouse->dragHeight, c.dragWant);
    EXPECT_EQ(s.mouse->doubleClickTime, doubleClickWant);
  }
  // The checks above do not end the test when they fail, so the old values are restored in that
  // case too.
  hints->setStartDragDistance(oldDrag);
  hints->setCursorFlashTime(oldFlash);
  hints->setMouseDoubleClickInterval(oldDoubleClick);
}

TEST(WindowService, WaitHandlesRunInTheLoopFirstCallbackStays)
{
  Services s;
  // The descriptor becomes readable when its counter is above zero. Non-blocking mode keeps a read
  // from hanging the loop if the counter is already zero.
  const int fd = eventfd(0, EFD_NONBLOCK);
  int first = 0, second = 0;
  s.service->addWaitHandle(fd, [&] {
    uint64_t n = 0;
    // Reading sets the counter back to zero; otherwise the descriptor would stay readable.
    [[maybe_unused]] ssize_t r = read(fd, &n, sizeof n); // the owner resets its handle
    ++first;
    s.service->removeWaitHandle(fd); // removing itself from its own callback is safe
  });
  // A second registration for the same descriptor does not replace the first, so this counter has
  // to stay at 0.
  s.service->addWaitHandle(fd, [&] { ++second; });
  const uint64_t one = 1;
  ASSERT_EQ(write(fd, &one, sizeof one), ssize_t(sizeof one));
  waitFor([&] { return first > 0; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(s.service->hasWaitHandle(fd));
  close(fd);
}

TEST(WindowService, CommandsPostedFromAnotherThreadRunOnTheUiThread)
{
  Services s;
  std::vector<int> seen;
  std::thread::id ran;
  s.service->eventCommand = [&](int command, void*) {
    seen.push_back(command);
    ran = std::this_thread::get_id();
  };
  std::thread t([&] { s.main()->post(8); });
  // The thread has ended before the loop runs, so the command must wait in the queue and cannot
  // have run on the posting thread.
  t.join();
  waitFor([&] { return !seen.empty(); });
  EXPECT_EQ(seen, std::vector<int>{8});
  EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(WindowService, UiLockSwallowsInputAndCloseAsksFirst)
{
  Services s;
  std::vector<std::string> log;
  Recorder r(&log, "r", {0, 0, 200, 200}, 100);
  // A global switch shared with the other tests, so it is set back before the checks that follow.
  Window::uiEnabled = false;
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  key(s.main(), Qt::Key_A, Qt::NoModifier, "a");
  QCloseEvent lockedClose;
  QCoreApplication::sendEvent(s.main(), &lockedClose);
  Window::uiEnabled = true;
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(s.main()->isVisible());
  int asked = 0;
  s.service->confirmClose = [&] {
    ++asked;
    // Refusing is what keeps the window open; the close event alone would hide it.
    return false; // the user cancelled
  };
  QCloseEvent close;
  QCoreApplication::sendEvent(s.main(), &close);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(s.main()->isVisible());
}

TEST(WindowService, WindowMenuOffersTheMovesThatMakeSense)
{
  Services s;
  // The first four numbers are left, top, right and bottom as shares of the layout, the fifth is
  // the area. Both left panels are in area 0, one above the other, so each has exactly one
  // direction to move in.
  Panel* top = s.add(L"top", "Window.t", {0, 0, 0.2f, 0.5f, 0, true}, Qt::red, 0);
  Panel* low = s.add(L"low", "Window.l", {0, 0.5f, 0.2f, 1, 0, true});
  s.add(L"mid", "Window.m", {0.2f, 0, 1, 1, 4, true});
  s.layout();
  QStringList enabled, all;
  Window::PopupMenu::chooser = [&](QMenu& m) {
    // A std::function, because the walk calls itself for submenus and a plain lambda has no name
    // for itself.
    std::function<void(QMenu&)> walk = [&](QMenu& menu) {
      for (QAction* a : menu.actions()) {
        if (a->menu())
          walk(*a->menu());
        else if (!a->isSeparator()) {
          // One list takes the greyed entries too, so a test can tell an entry that is disabled
          // from one that is not offered.
          all << a->text();
          if (a->isEnabled())
            enabled << a->text();
        }
      }
    };
    walk(m);
    return 0;
  };
  top->procContextMenu(0, 0);
  EXPECT_FALSE(enabled.contains("上に移動"));
  EXPECT_TRUE(enabled.contains("下に移動"));
  EXPECT_FALSE(all.contains("ウィンドウを分離")); // this panel cannot float
  all.clear();
  enabled.clear();
  low->procContextMenu(0, 0);
  EXPECT_TRUE(enabled.contains("先頭に移動"));
  EXPECT_FALSE(enabled.contains("最後に移動"));
  EXPECT_TRUE(all.contains("ウィンドウを分離"));
  // moving the lower panel first exchanges the two
  Window::PopupMenu::chooser = [](QMenu& m) {
    for (QAction* a : m.actions())
      if (a->menu())
        for (QAction* b : a->menu()->actions())
          if (b->menu())
            for (QAction* c : b->menu()->actions())
              if (c->text() == "先頭に移動")
                return c->data().toInt();
    return 0;
  };
  low->procContextMenu(0, 0);
  // The chooser is shared by the whole program and would otherwise answer the menus of later
  // tests.
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(low->clientRect.y, 0);
  EXPECT_GT(top->clientRect.y, 0);
}

TEST(WindowService, LayoutCommandFromAnotherThreadGoesThroughTheEventService)
{
  // Acquired before the inner block and released after it, so the event service is there for the
  // whole life of the window services.
  Event::EventService::acquire();
  {
    Services s;
    Panel* p = s.add(L"p", "Window.p", {0, 0, 1, 1, 4, true});
    s.layout();
    // The layout above has already painted the panel, so the count is compared with this value and
    // not with zero.
    const int paints = p->paints;
    std::thread t([] { Event::EventService::Get()->postCommand(Event::UpdateLayout); });
    t.join();
    waitFor([&] { return p->paints > paints; });
    EXPECT_GT(p->paints, paints);
  }
  Event::EventService::release();
}

TEST(Subclass, HandlerSeesEventsFirstUntilRemoved)
{
  // Held by pointer so that the widget can be destroyed while its handler is still registered.
  auto field = std::make_unique<QWidget>();
  Window::Subclass sub;
  int keys = 0;
  bool destroyed = false;
  sub.registerProc(field.get(), [&](QWidget*, QEvent* e) {
    if (e->type() == QEvent::Destroy)
      destroyed = true;
    if (e->type() == QEvent::KeyPress) {
      ++keys;
      // Returning true marks the key as handled; for other events the handler returns false.
      return true;
    }
    return false;
  });
  key(field.get(), Qt::Key_A);
  EXPECT_EQ(keys, 1);
  field.reset();
  // The Subclass object outlives the widget and must have dropped its pointer by itself, as
  // nothing here unregisters the handler.
  EXPECT_EQ(sub.widget(), nullptr);
  (void)destroyed;
}

TEST(WindowService, TimerHandleTicksInTheLoop)
{
  Services s;
  Sync::Timer timer;
  int ticks = 0;
  // Acknowledging resets the timer's descriptor and returns a count. A wake-up with several
  // expired intervals adds one tick, and one without any adds none.
  s.service->addWaitHandle(timer.getHandle(), [&] { ticks += int(timer.acknowledge()) > 0 ? 1 : 0; });
  timer.setInterval(10);
  waitFor([&] { return ticks >= 2; });
  timer.clear();
  // The callback refers to the timer and the counter, which are destroyed before the services, so
  // it is removed while both still exist.
  s.service->removeWaitHandle(timer.getHandle());
  EXPECT_GE(ticks, 2);
}

namespace {

class Failing : public Window::WindowMouse {
public:
  explicit Failing(Window::Rect r) : WindowMouse(Window::WindowService::Get()->mainWindow, &area, 100), area(r) {}
  // Stands for a control that fails in the middle of a dispatch, while the dispatcher holds its
  // lock.
  void procLButtonDown(int, int) override { throw std::runtime_error("broken control"); }
  Window::Rect area;
};

} // namespace

TEST(WindowService, AFailingInputObjectIsReportedAndTheWindowGoesOn)
{
  Services s;
  Failing f({0, 0, 100, 100});
  // The exception must be caught on the way through the event handling; if it came out here, the
  // test would fail at once.
  press(s.main(), 10, 10);
  release(s.main(), 10, 10);
  EXPECT_TRUE(s.main()->isVisible());
  std::vector<std::string> log;
  Recorder ok(&log, "ok", {200, 0, 100, 100}, 100);
  press(s.main(), 210, 10);
  release(s.main(), 210, 10);
  EXPECT_FALSE(log.empty()); // the dispatch lock was freed by the failed call
}
