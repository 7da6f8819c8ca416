// The time ruler shows the selected frame range as soon as it is set or cleared, whichever way:
// the keys with the mouse still, the Edit menu, the ruler's own menu and double click, a Shift
// click, and the commands that end the range; undo leaves it as it is.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <optional>

#include "Component/Timeline/TimeGaugeControl.h"
#include "Menu/EditMenu.h"
#include "MenuEntry.h"
#include "TimelineSupport.h"
#include "Window/WindowMenuManager.h"

namespace {

struct RangeFixture : TimelineTest::Fixture {
  RangeFixture()
  {
    Menu::EditMenu::acquire();
    // 20 s at 30 fps; the focused object is the commands' target, the other keeps the scene's length
    edit->setFocusObject(add(0, 0, 599));
    add(1, 0, 599);
    refresh();
    // what the ruler shows when the range listeners are told
    Event::EventService::Get()->selectRange.add(this, [this](int, int) {
      ++told;
      atTelling = rulerPixels();
    });
  }
  ~RangeFixture()
  {
    Event::EventService::Get()->removeListener(this);
    Menu::EditMenu::release();
  }
  Component::TimeGaugeControl& ruler() { return *timeline->timeGauge; }
  QImage rulerPixels()
  {
    const Window::Rect& r = ruler().full;
    return s.service->backBuffer().copy(r.x, r.y, r.width, r.height);
  }
  // A click on the ruler at the frame, which moves the cursor there; the mouse then stays.
  void clickRuler(int frame, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    later();
    press(timeline->xOf(frame), -10, m);
    release(timeline->xOf(frame), -10, m);
  }
  void key(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {})
  {
    WindowTest::key(win(), qtKey, m, text);
  }
  void menu(const char* text)
  {
    s.service->menu->refresh();
    QAction* a =
        TestSupport::menuEntry(s.service->menu->menus[Window::WindowMenuManager::Edit]->menu, QString::fromUtf8(text));
    ASSERT_TRUE(a && a->isEnabled()) << text;
    a->trigger();
  }
  int told = 0;
  QImage atTelling;
};

// The lower half of the ruler at one frame's column (below the labels).
QRgb lowerAt(const QImage& ruler, const RangeFixture& f, int frame)
{
  return ruler.pixel(f.timeline->xOf(frame), ruler.height() - 2);
}

} // namespace

TEST(RulerRange, EveryWayOfSettingTheRangeRedrawsTheRulerAtOnce)
{
  RangeFixture f;
  struct Case {
    const char* how;
    std::function<void(RangeFixture&)> action;
    int first, last;
  };
  // "[" or "]" with the mouse where it is; after a click on the ruler at the frame.
  const auto bracket = [](char c) {
    return
        [c](RangeFixture& f) { f.key(c == '[' ? Qt::Key_BracketLeft : Qt::Key_BracketRight, {}, QString(QChar(c))); };
  };
  const auto clickThen = [&](int frame, char c) {
    return [frame, press = bracket(c)](RangeFixture& f) {
      f.clickRuler(frame);
      press(f);
    };
  };
  const Case cases[] = {
      {"click at 9 s, [", clickThen(270, '['), 270, 599},
      {"click at 11 s, ]", clickThen(330, ']'), 270, 330},
      {"click at 7 s, ]", clickThen(210, ']'), 0, 210},
      {"[ with the mouse still", bracket('['), 210, 210},
      {"the Edit menu clears it", [](RangeFixture& f) { f.menu("フレーム範囲選択を解除"); }, -1, -1},
      {"the Edit menu's start", [](RangeFixture& f) { f.menu("現在のフレームを選択開始フレームにする"); }, 210, 599},
      {"the Edit menu's end at 15 s",
       [](RangeFixture& f) {
         f.clickRuler(450);
         f.menu("現在のフレームを選択終了フレームにする");
       },
       210, 450},
      {"the ruler's menu clears it",
       [](RangeFixture& f) {
         TimelineTest::Chooser chooser(QString::fromUtf8("フレーム範囲選択を解除"));
         f.rightClick(f.timeline->xOf(300), -10);
         EXPECT_TRUE(chooser.enabled);
       },
       -1, -1},
      {"click at 15 s, [", clickThen(450, '['), 450, 599},
      {"Shift click at 500", [](RangeFixture& f) { f.clickRuler(500, Qt::ShiftModifier); }, 450, 500},
      {"a double click on the ruler clears it",
       [](RangeFixture& f) {
         f.later();
         for (int i = 0; i < 2; ++i) {
           f.press(f.timeline->xOf(100), -10);
           f.release(f.timeline->xOf(100), -10);
         }
       },
       -1, -1},
      {"[ with the cursor at 100", bracket('['), 100, 599},
      {"click at 300, ]", clickThen(300, ']'), 100, 300},
      {"trimming to it ends it (the object keeps its start)",
       [](RangeFixture& f) { f.key(Qt::Key_T, Qt::ControlModifier); }, -1, -1},
      {"click at 150, [", clickThen(150, '['), 150, 599},
      {"cutting it with the gap closed ends it (the cursor before it)",
       [](RangeFixture& f) {
         f.clickRuler(120);
         f.key(Qt::Key_Delete, Qt::ShiftModifier);
       },
       -1, -1},
      {"the range is not undone", [](RangeFixture& f) { f.key(Qt::Key_Z, Qt::ControlModifier); }, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const bool changes =
        std::make_pair(f.scene().selectFirstFrame, f.scene().selectLastFrame) != std::make_pair(c.first, c.last);
    f.told = 0;
    f.atTelling = {};
    c.action(f);
    ASSERT_EQ(std::make_pair(f.scene().selectFirstFrame, f.scene().selectLastFrame), std::make_pair(c.first, c.last));
    const QImage shown = f.rulerPixels();
    f.timeline->procPaint();
    const QImage fresh = f.rulerPixels();
    EXPECT_TRUE(shown == fresh) << "the ruler differs from a full repaint";
    // the range listeners are told once, after the ruler was redrawn
    EXPECT_EQ(f.told, changes ? 1 : 0);
    if (changes) {
      EXPECT_TRUE(f.atTelling == fresh) << "the listeners were told before the ruler showed the range";
    }
    // In the lower half every column between the ticks and off the cursor has the range's colour
    // inside it and another outside; without a range all have the same.
    const bool ranged = c.first >= 0;
    std::optional<QRgb> inside, outside;
    int wrong = 0;
    for (int frame = 1; frame < 620; ++frame) {
      if (frame % 10 == 0 || frame == f.scene().cursorFrame)
        continue;
      std::optional<QRgb>& expected = ranged && frame >= c.first && frame <= c.last ? inside : outside;
      const QRgb pixel = lowerAt(fresh, f, frame);
      wrong += expected && *expected != pixel;
      expected = expected.value_or(pixel);
    }
    EXPECT_EQ(wrong, 0);
    if (inside && outside) {
      EXPECT_NE(*inside, *outside);
    }
  }
}
