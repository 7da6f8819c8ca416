// The slider input: ranges and value texts, drag speeds and steps, drags re-based when a modifier
// changes, direct moves, the arrow buttons, edit mode and typed numbers and expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include <QClipboard>
#include <QGuiApplication>

#include "Control/Calculator.h"
#include "Control/SliderInputControl.h"
#include "Control/SliderSetting.h"
#include "ControlTestSupport.h"

using namespace ControlTest;

namespace {

struct SliderFixture : Fixture {
  explicit SliderFixture(int w = 300) : Fixture(w, 30), slider(&area, 0, 0, 24)
  {
    slider.onChange = [this](Control::SliderInputControl*) { ++changes; };
    slider.onBeginChange = [this](Control::SliderInputControl*) { ++begins; };
    slider.onEndChange = [this](Control::SliderInputControl*) { ++ends; };
  }
  Control::SliderInputControl::SliderButton& body() { return *slider.button; }
  void type(const QString& s)
  {
    for (QChar c : s)
      WindowTest::key(win(), Qt::Key_unknown, Qt::NoModifier, QString(c));
  }
  void enterEditMode()
  {
    later();
    click(body(), 20, 10);
    ASSERT_TRUE(slider.edit->focused);
  }
  // select all and paste the text: one edit
  void paste(const QString& s)
  {
    WindowTest::key(win(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    if (s.isEmpty()) {
      WindowTest::key(win(), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
      return;
    }
    QGuiApplication::clipboard()->setText(s);
    WindowTest::key(win(), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  }
  Control::SliderSetting setting; // the section, as the object setting window holds it
  Control::SliderInputControl slider;
  int changes = 0, begins = 0, ends = 0;
};

// Stands in for the script engine: the values Lua gives for a few expressions.
struct Calculator {
  Calculator()
  {
    Control::setCalculator([](const std::wstring& t) {
      static const std::map<std::wstring, double> values = {{L"2*3", 6},
                                                            {L"0/0", std::nan("")},
                                                            {L"1%0", std::nan("")},
                                                            {L"1/0", std::numeric_limits<double>::infinity()},
                                                            {L"-1/0", -std::numeric_limits<double>::infinity()},
                                                            {L"10^400", std::numeric_limits<double>::infinity()}};
      const auto it = values.find(t);
      if (it == values.end())
        throw std::runtime_error("loadstring failed");
      return it->second;
    });
  }
  ~Calculator() { Control::setCalculator(nullptr); }
};

} // namespace

TEST(Slider, RangeScaleAndValueTexts)
{
  SliderFixture f;
  f.slider.setRange(0, -100, 100, 0.01);
  EXPECT_EQ(f.slider.scale, 100);
  EXPECT_EQ(f.slider.decimals, 2);
  EXPECT_EQ(f.slider.minimum, -10000);
  EXPECT_EQ(f.slider.maximum, 10000);
  struct Case {
    double set;
    int units;
    const wchar_t* text;
  } cases[] = {{0.05, 5, L"0.05"}, {-1.5, -150, L"-1.50"}, {0, 0, L"0.00"}, {1000, 10000, L"100.00"}};
  for (const Case& c : cases) {
    f.slider.setValue(c.set);
    EXPECT_EQ(f.slider.value, c.units) << c.set;
    EXPECT_EQ(f.slider.valueText, c.text) << c.set;
    EXPECT_DOUBLE_EQ(f.slider.getValue(), c.units / 100.0);
  }
  EXPECT_EQ(f.changes, 0); // setting the value calls nothing back
  f.slider.zeroText = L"なし";
  f.slider.setValue(0);
  EXPECT_EQ(f.slider.valueText, L""); // the body shows the zero text instead
}

TEST(Slider, DragSpeedAndStepsFollowTheMoveMode)
{
  SliderFixture f(200);
  struct Case {
    int mode, ratio;
    double lo, hi, step;
    float speed;
    int coarse, fine;
  } cases[] = {
      {2, 100, 0, 100, 0.01, 50, 50, 5},    // 10000 units over 200 pixels
      {2, 50, 0, 100, 0.01, 25, 25, 2},     // at half the ratio
      {0, 100, 0, 100, 0.01, 100, 100, 10}, // one 1.0 per pixel
      {2, 100, 0, 1, 1, 0.05f, 1, 1},       // never below 0.05
  };
  for (const Case& c : cases) {
    f.setting.SliderMoveMode = c.mode;
    f.setting.SliderMoveRatio = c.ratio;
    f.slider.setRange(0, c.lo, c.hi, c.step);
    EXPECT_FLOAT_EQ(f.slider.dragSpeed, c.speed) << c.mode << " " << c.ratio;
    EXPECT_EQ(f.slider.coarseStep, c.coarse) << c.mode << " " << c.ratio;
    EXPECT_EQ(f.slider.fineStep, c.fine) << c.mode << " " << c.ratio;
  }
}

TEST(Slider, DragsOnTheCoarseGridAndShiftReBasesWithoutAJump)
{
  SliderFixture f(200);
  f.setting.SliderMoveMode = 2;
  f.slider.setRange(0, 0, 100, 0.01); // speed 50, coarse 50, fine 5
  auto& b = f.body();
  const int x = b.full.x + 40, y = b.full.y + 10;
  WindowTest::press(f.win(), x, y);
  WindowTest::move(f.win(), x + 12, y, Qt::LeftButton);
  EXPECT_EQ(f.slider.value, 600); // 12 x 50, on the grid of 50
  EXPECT_EQ(f.begins, 1);
  WindowTest::move(f.win(), x + 13, y, Qt::LeftButton, Qt::ShiftModifier); // Shift pressed mid-drag
  EXPECT_EQ(f.slider.value, 600);                                          // no jump
  WindowTest::move(f.win(), x + 17, y, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(f.slider.value, 600 + 4 * 5); // fine steps from the new start
  WindowTest::move(f.win(), x + 19, y, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(f.slider.value, 630); // Ctrl changes nothing
  WindowTest::key(f.win(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(f.slider.value, 631); // the arrow keys while pressing
  WindowTest::move(f.win(), x + 21, y, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(f.slider.value, 641); // moved with the key: the drag goes on from there
  WindowTest::release(f.win(), x + 21, y, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(f.ends, 1);
  EXPECT_FALSE(f.slider.edit->hitTestable); // a drag is not a click
  EXPECT_GE(f.changes, 4);
}

TEST(Slider, ClickEntersEditModeAndDirectModeNeedsADoubleClick)
{
  SliderFixture f(200);
  f.slider.setRange(0, 0, 100, 1);
  f.enterEditMode();
  EXPECT_TRUE(f.slider.edit->hitTestable);
  EXPECT_FALSE(f.body().hitTestable);
  EXPECT_EQ(f.slider.edit->selectedText(), QStringLiteral("0"));
  WindowTest::key(f.win(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_FALSE(f.slider.edit->hitTestable);
  EXPECT_EQ(f.slider.edit->text, QStringLiteral("0")); // the return typed nothing
  // direct: a press jumps to the mouse, and only a double click edits
  f.setting.SliderDirectMove = 1;
  auto& b = f.body();
  f.later();
  f.click(b, b.full.width / 4, 10);
  EXPECT_EQ(f.slider.value, 25);
  EXPECT_FALSE(f.slider.edit->hitTestable);
  f.click(b, b.full.width / 4, 10);
  EXPECT_TRUE(f.slider.edit->hitTestable);
}

TEST(Slider, TypedTextsAndExpressions)
{
  struct Case {
    bool arithmetic, engine;
    const char* typed;
    double value;
  } cases[] = {
      {true, true, "2*3", 6},      // computed
      {true, true, "1+", 1},       // does not compute: read as a plain number
      {true, false, "2*3", 2},     // no engine: the plain reading
      {false, false, "1,5", 1},    // the comma passes and ends the number
      {true, false, "-1,5", -1},   // no engine: the plain reading
      {true, true, "0/0", 7},      // not a number: the value stays
      {true, true, "1%0", 7},      // not a number either
      {true, true, "1/0", 100},    // infinite: limited to the range
      {true, true, "-1/0", -100},  // the other end
      {true, true, "10^400", 100}, // beyond every number: the maximum
      {false, false, "", 3},       // empty: the default
      {false, false, "-", 7},      // no number: the value stays
  };
  for (const Case& c : cases) {
    SliderFixture f;
    std::unique_ptr<Calculator> calc = c.engine ? std::make_unique<Calculator>() : nullptr;
    f.slider.setRange(3, -100, 100, 1);
    f.slider.arithmeticInput = c.arithmetic;
    f.slider.edit->filter =
        c.arithmetic ? Control::SliderInputControl::kArithmeticFilter : Control::SliderInputControl::kFilter;
    f.slider.setValue(7);
    f.enterEditMode();
    f.paste(QString::fromUtf8(c.typed));
    EXPECT_DOUBLE_EQ(f.slider.getValue(), c.value) << c.typed;
    EXPECT_EQ(f.slider.edit->text, QString::fromUtf8(c.typed)) << c.typed;
  }
}

TEST(Slider, WheelOverTheEntryAndTheArrowButtons)
{
  SliderFixture f;
  f.slider.setRange(0, -10, 10, 1);
  f.enterEditMode();
  const int begins = f.begins;
  WindowTest::wheel(f.win(), f.slider.edit->full.x + 30, f.slider.edit->full.y + 10, 120); // away: lower
  EXPECT_EQ(f.slider.value, -1);
  EXPECT_EQ(f.slider.edit->text, QStringLiteral("-1"));
  EXPECT_EQ(f.begins, begins + 1);
  WindowTest::key(f.win(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  EXPECT_EQ(f.ends, f.begins); // leaving edit mode closes the bracket
  ASSERT_TRUE(f.slider.plus->hitTestable);
  f.later();
  f.click(*f.slider.plus, 5, 5);
  f.later();
  f.click(*f.slider.plus, 5, 5);
  EXPECT_EQ(f.slider.value, 1);
  EXPECT_EQ(f.ends, f.begins);
}

TEST(Slider, NarrowSlidersShowNoArrowsUnlessForced)
{
  SliderFixture f(60); // narrower than the entry width plus the height
  EXPECT_FALSE(f.slider.plus->hitTestable);
  EXPECT_EQ(f.body().full.width, f.slider.full.width);
  f.slider.alwaysShowArrowButtons = true;
  f.slider.procMove();
  EXPECT_TRUE(f.slider.plus->hitTestable);
  EXPECT_EQ(f.body().full.width, f.slider.full.width - 2 * (f.slider.full.height / 2));
}
