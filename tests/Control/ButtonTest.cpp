// The button family: clicks on the press, check toggles, repeat timing and its stops, the icon of
// the text-icon button, the clear glyph, the wheel kind and the vertical slide.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "Component/Preview/SliderButtonControl.h"
#include "Control/CheckButtonControl.h"
#include "Control/RepeatClickButtonControl.h"
#include "Control/TextButtonControl.h"
#include "Control/TextClearButtonControl.h"
#include "Control/TextIconButtonControl.h"
#include "ControlTestSupport.h"
#include "EventLoop.h"
#include "Setting/SettingService.h"
#include "Window/ModalScope.h"
#include "Window/ToolTips.h"

using namespace ControlTest;
using Window::StyleBrushList;

// The toggle belongs to the press: the count is already 1 before the held move and the release,
// and neither adds to it.
TEST(Button, CheckTogglesOncePerPressAndDrawsItsMark)
{
  Fixture f;
  Control::CheckButtonControl check(&f.area, 0, 0, 40, 40);
  int changes = 0;
  check.setCheckCallback([&](Control::CheckButtonControl*) { ++changes; });
  f.press(check, 20, 20);
  f.moveTo(check, 25, 25, Qt::LeftButton); // held: no second toggle
  f.release(check, 25, 25);
  EXPECT_TRUE(check.checked);
  EXPECT_EQ(changes, 1);
  f.moveTo(check, 100, 100); // leave it, so the body is not the hover colour
  check.procPaint();
  // the middle of the long stroke of the mark is the text colour; the framed checked body elsewhere
  EXPECT_EQ(f.pixel(check, 24, 20), f.colour(StyleBrushList::Text));
  EXPECT_EQ(f.pixel(check, 30, 35), f.colour(StyleBrushList::ButtonBody));
  // Moves the clock on by 1000 ms, so that this press does not count as the second half of a
  // double click with the first.
  f.later();
  f.click(check, 20, 20);
  EXPECT_FALSE(check.checked);
  EXPECT_EQ(changes, 2);
}

TEST(Button, TextAlignmentOneDrawsADropDownArrowAtTheRight)
{
  Fixture f;
  Control::TextButtonControl b(&f.area, 0, 0, 120, 30, 1);
  b.text = L"選択";
  // The arrow scales with the text height. With th = 20, c is 4 and d is 115, so the filled sample
  // is at x = 109 on the middle row; the second sample, in the same column at y = 25, is below the
  // arrow.
  b.procPaint();
  const int th = int(std::ceil(b.format->getSize(QString::fromStdWString(b.text)).height()));
  const float c = th / 5.0f, d = 120 - th * 0.25f;
  // the middle of the arrow is filled, the body beside it is not
  EXPECT_EQ(f.pixel(b, int(d - 1.5f * c), 15), f.colour(StyleBrushList::Text));
  EXPECT_EQ(f.pixel(b, int(d - 1.5f * c), 15 + int(2 * c) + 2), f.colour(StyleBrushList::ButtonBody));
  // nothing of the text left of max(3, th / 6)
  for (int y = 3; y < 27; ++y)
    EXPECT_NE(f.pixel(b, std::max(3, th / 6) - 1, y), f.colour(StyleBrushList::Text)) << y;
}

TEST(Button, UnboxedIconTakesTheBodyColourOfItsState)
{
  Fixture f;
  Control::IconButtonControl b(&f.area, 0, 0, 40, 40);
  b.icon = &Media::iconStop; // a filled square from 0.25 to 0.75
  b.procPaint();
  EXPECT_EQ(f.pixel(b, 20, 20), f.colour(StyleBrushList::ButtonBody));
  // The black is the background the host panel was built with, seen through the part of the
  // control that the icon leaves free.
  EXPECT_EQ(f.pixel(b, 3, 3), QColor(Qt::black)); // no background of its own
  // The point (5, 5) is outside the square, which spans 10 to 30. The icon still changes colour,
  // so hover and press count for the whole control and not just for the drawn shape.
  f.moveTo(b, 5, 5);
  EXPECT_EQ(f.pixel(b, 20, 20), f.colour(StyleBrushList::ButtonBodyHover));
  f.press(b, 5, 5);
  EXPECT_EQ(f.pixel(b, 20, 20), f.colour(StyleBrushList::ButtonBodyPress));
  f.release(b, 5, 5);
}

namespace {

// Counts the clicks and releases of one repeating button and notes when the first two clicks came,
// in milliseconds since pressIt().
struct RepeatFixture : Fixture {
  RepeatFixture() : button(&area, 0, 30, &Media::iconPlus)
  {
    // The waits and bounds of the tests below are matched to these two values. With a delay of
    // 200, for instance, the 150 ms wait of the first test would end before a repeat could come,
    // and the test would prove nothing.
    Setting::SettingService::Get()->system.keyRepeatDelay = 80;
    Setting::SettingService::Get()->system.keyRepeatInterval = 20;
    // The button is created after the base fixture did its layout, so it needs another one before
    // press() can use its rectangle.
    host.controls.layout();
    // The count and the times are taken before onClickExtra runs, so whatever that does, even a
    // modal scope, cannot delay or skip them.
    button.onClick = [this](Control::ButtonControl*) {
      ++clicks;
      if (clicks == 1)
        first = clock.elapsed();
      if (clicks == 2)
        second = clock.elapsed();
      if (onClickExtra)
        onClickExtra();
    };
    button.onRelease = [this](Control::RepeatClickButtonControl*) { ++releases; };
  }
  void pressIt()
  {
    // The clock starts before the press, as the first click comes with the press itself. Started
    // later, it would measure the delay too short and the check against 80 could fail.
    clock.start();
    press(button, 10, 10);
  }
  Control::RepeatClickButtonControl button;
  QElapsedTimer clock;
  int clicks = 0, releases = 0;
  // -1 stands for a click that has not come yet.
  qint64 first = -1, second = -1;
  std::function<void()> onClickExtra;
};

} // namespace

TEST(RepeatButton, ClicksOnceWhenReleasedBeforeTheDelay)
{
  RepeatFixture f;
  f.pressIt();
  f.release(f.button, 10, 10);
  // A timer that survived the release would add clicks at about 80, 100, 120 and 140 ms, all
  // within this wait.
  TestSupport::pumpFor(150);
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f.releases, 1);
}

TEST(RepeatButton, RepeatsAfterTheDelayAtTheIntervalUntilReleased)
{
  RepeatFixture f;
  f.pressIt();
  // The limit is generous, since five clicks need only about 80 + 3 * 20 = 140 ms. A slow machine
  // delays timers, so the checks below set lower bounds and no upper ones.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.clicks >= 5; }, 3000));
  const qint64 fifth = f.clock.elapsed();
  EXPECT_GE(f.second, 80);             // the first repeat waits for the delay
  // Clicks three, four and five each follow the one before by an interval, which makes three
  // intervals after the second click.
  EXPECT_GE(fifth - f.second, 3 * 20); // the later ones come at the interval
  f.release(f.button, 10, 10);
  const int held = f.clicks;
  TestSupport::pumpFor(100);
  EXPECT_EQ(f.clicks, held);
  EXPECT_FALSE(f.button.repeating());
  EXPECT_EQ(f.releases, 1);
}

// No case sends a release. The button itself has to notice that the press is over, stop its timer
// and still report onRelease exactly once.
TEST(RepeatButton, StopsWhenItsReleaseNeverComes)
{
  struct Case {
    const char* what;
    std::function<void(RepeatFixture&)> during;
  } cases[] = {{"hidden", [](RepeatFixture& f) { f.button.hitTestable = false; }},
               {"disabled", [](RepeatFixture& f) { f.button.enabled = false; }},
               {"capture lost", [](RepeatFixture& f) {
                  Window::Message m;
                  m.id = Window::WM_CAPTURECHANGED;
                  f.s.main()->send(m);
                }}};
  for (const Case& c : cases) {
    RepeatFixture f;
    f.pressIt();
    // Waiting for the second click makes sure the repeat is running when it is disturbed, and not
    // just the first delay.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.clicks >= 2; }, 3000)) << c.what;
    c.during(f);
    // The first wait gives the button time to notice the change, and a click in that time is
    // allowed. Only the count after it must hold still, over 80 ms or four intervals.
    TestSupport::pumpFor(120);
    const int stopped = f.clicks;
    TestSupport::pumpFor(80);
    EXPECT_EQ(f.clicks, stopped) << c.what;
    EXPECT_FALSE(f.button.repeating()) << c.what;
    EXPECT_EQ(f.releases, 1) << c.what;
    EXPECT_EQ(f.s.mouse->pressTarget, nullptr) << c.what;
  }
}

TEST(RepeatButton, ADialogOpenedByItsClickEndsThePress)
{
  RepeatFixture f;
  f.onClickExtra = [] {
    // The scope opens and closes within the click handler. That alone must end the press, as the
    // test sends no release; the 200 ms wait below would otherwise bring repeats.
    Window::ModalScope scope; // the user answers and releases the button inside the dialog
  };
  f.pressIt();
  TestSupport::pumpFor(200);
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f.releases, 1);
  EXPECT_FALSE(f.button.pressed);
}

TEST(TextIconButton, TheIconClicksOnlyWhileItHasABitmap)
{
  Fixture f;
  Control::TextIconButtonControl b(&f.area, 200, L"名前");
  int clicks = 0, iconClicks = 0;
  b.onClick = [&](Control::ButtonControl*) { ++clicks; };
  b.onIconClick = [&](Control::TextIconButtonControl*) { ++iconClicks; };
  const int h = b.full.height;
  // The point lies h / 2 from the right edge, the middle of a square as wide as the button is
  // high. With h = 30 that is x = 185. The same point is clicked again once the bitmap is set.
  f.click(b, 200 - h / 2, h / 2); // no bitmap: the whole button clicks
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(iconClicks, 0);
  b.iconBitmap = &f.host.renderWindow->bitmaps.get(Window::StyleBitmapList::Search);
  f.host.controls.layout();
  f.later();
  f.click(b, 200 - h / 2, h / 2);
  // The icon's click replaces the button's own, so clicks stays at 1 here.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(iconClicks, 1);
  f.later();
  f.click(b, 20, h / 2);
  EXPECT_EQ(clicks, 2);
}

TEST(TextClearButton, GlyphShowsOnlyWithACallbackAndClearsOnlyOverIt)
{
  Fixture f;
  Control::TextClearButtonControl t(&f.area, 100); // 200 x 100
  t.text = L"abc";
  f.moveTo(t, 50, 50);
  EXPECT_FALSE(t.glyphShown);
  f.moveTo(t, -50, -10); // leave
  int cleared = 0;
  t.onClear = [&] { ++cleared; };
  f.moveTo(t, 50, 50);
  EXPECT_TRUE(t.glyphShown);
  const int w = t.full.width, h = t.full.height;
  // With w = 200 and h = 100 the glyph's area begins at x = 102. This pair of clicks tests both
  // sides of that edge, 101 and 102.
  f.moveTo(t, w - h + 1, 50);
  f.click(t, w - h + 1, 50); // left of w - h + 2: nothing
  EXPECT_EQ(cleared, 0);
  f.later();
  f.moveTo(t, w - h + 2, 50);
  EXPECT_TRUE(t.overGlyph);
  EXPECT_EQ(f.pixel(t, w - 5, 5), f.colour(StyleBrushList::ButtonBodyHover));
  f.click(t, w - h + 2, 50);
  EXPECT_EQ(cleared, 1);
  // Clearing takes the glyph away although the pointer still rests on its place.
  EXPECT_FALSE(t.glyphShown);
}

TEST(WheelButton, TakesTheWheelOnlyWhileHoveredWithACallback)
{
  Fixture f;
  Control::TextButtonWheelControl b(&f.area, 0, 0, 100, 30, 0);
  int turned = 0;
  f.moveTo(b, 10, 10);
  WindowTest::wheel(f.win(), b.full.x + 10, b.full.y + 10, 120);
  EXPECT_FALSE(b.takesWheel);
  // The callback is set while the pointer is outside, and takesWheel is checked after a fresh
  // entry.
  f.moveTo(b, -10, -10);
  b.onWheel = [&](Control::TextButtonWheelControl*, int delta) { turned += delta; };
  f.moveTo(b, 10, 10);
  EXPECT_TRUE(b.takesWheel);
  WindowTest::wheel(f.win(), b.full.x + 10, b.full.y + 10, -120);
  EXPECT_EQ(turned, -120);
  f.moveTo(b, -10, -10);
  EXPECT_FALSE(b.takesWheel);
}

namespace {

class Volume : public Component::SliderButtonControl {
public:
  using SliderButtonControl::SliderButtonControl;
  int getSliderValue() override { return value; }
  std::wstring getSliderText() override { return std::to_wstring(value); }
  // The test below shows that start is the value at the press and offset counts from the press
  // point, so an override must not add up offsets from move to move.
  void setSliderValue(int start, int offset) override { value = start + offset; }
  int value = 50;
};

} // namespace

TEST(SliderButton, TwoPixelsUpwardAddOne)
{
  Fixture f;
  Volume v(&f.area, 0, 0, 30, 30);
  int clicks = 0;
  v.onClick = [&](Control::ButtonControl*) { ++clicks; };
  f.press(v, 15, 15);
  // Ten pixels up give +5, so 50 becomes 55. The next move ends 11 pixels below the press, which
  // gives -5 with the half dropped, and 45. Counted from the last value, 55, it would have been
  // 50.
  f.moveTo(v, 15, 5, Qt::LeftButton);
  EXPECT_EQ(v.value, 55);
  f.moveTo(v, 15, 26, Qt::LeftButton);
  EXPECT_EQ(v.value, 45);
  f.release(v, 15, 26);
  EXPECT_EQ(clicks, 0); // a slide is not a click
  EXPECT_EQ(Window::ToolTips::text(), L"45");
}
