// The validated input behind a button: only whole valid texts set the value, an empty entry goes
// through the default, Return leaves the entry, the button shows the empty text.
#include <gtest/gtest.h>

#include "Control/ButtonInputControl.h"
#include "ControlTestSupport.h"

using namespace ControlTest;
using Window::StyleBrushList;

namespace {

struct InputFixture : Fixture {
  InputFixture() : Fixture(200, 24), input(&area, 0, 200)
  {
    input.pattern = Control::ButtonInputControl::kHexColorPattern;
    input.onChange = [this](Control::ButtonInputControl* c) { values.push_back(c->valueText); };
    input.setText(L"102030", true, false);
  }
  void open()
  {
    later();
    click(*input.button, 20, 10);
    ASSERT_TRUE(input.edit->focused);
  }
  void type(const QString& s)
  {
    for (QChar c : s)
      WindowTest::key(win(), Qt::Key_unknown, Qt::NoModifier, QString(c));
  }
  Control::ButtonInputControl input;
  std::vector<std::wstring> values;
};

} // namespace

TEST(ButtonInput, OnlyAWholeValidTextSetsTheValue)
{
  InputFixture f;
  f.open();
  EXPECT_EQ(f.input.edit->selectedText(), QStringLiteral("102030"));
  f.type(QStringLiteral("abcde")); // replaces the selection; five digits are not a colour yet
  EXPECT_EQ(f.input.valueText, L"102030");
  EXPECT_TRUE(f.values.empty());
  f.type(QStringLiteral("f"));
  EXPECT_EQ(f.input.valueText, L"abcdef");
  f.type(QStringLiteral("0")); // seven: no longer valid, the value stays
  EXPECT_EQ(f.input.valueText, L"abcdef");
  WindowTest::key(f.win(), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  EXPECT_EQ(f.values, (std::vector<std::wstring>{L"abcdef", L"abcdef"}));
  // letters beyond f are no hexadecimal digits
  WindowTest::key(f.win(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  f.type(QStringLiteral("zzzzzz"));
  EXPECT_EQ(f.input.valueText, L"abcdef");
  // Return leaves without setting the value again
  const size_t told = f.values.size();
  WindowTest::key(f.win(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_FALSE(f.input.edit->hitTestable);
  EXPECT_TRUE(f.input.button->hitTestable);
  EXPECT_EQ(f.values.size(), told);
}

TEST(ButtonInput, ClearingAppliesTheDefaultThenTheEmptyGroup)
{
  InputFixture f;
  f.input.defaultText = L"ffffff";
  f.open();
  WindowTest::key(f.win(), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")); // the selection goes
  EXPECT_EQ(f.values, (std::vector<std::wstring>{L"ffffff", L""}));
  EXPECT_EQ(f.input.valueText, L"");
  // the group alone: text around it is dropped
  f.input.pattern = L"^#?([0-9a-fA-F]{6})$";
  f.input.setText(L"#123456", false, false);
  EXPECT_EQ(f.input.valueText, L"123456");
}

TEST(ButtonInput, ButtonShowsTheEmptyTextWhileTheValueIsEmpty)
{
  InputFixture f;
  f.input.emptyText = L"WWWW";
  f.input.setText(L"", true, false);
  f.moveTo(f.input, 100, 100); // not hovered
  f.input.procPaint();
  const QColor body = f.colour(StyleBrushList::ButtonBody);
  int lit = 0;
  for (int x = 0; x < 200; ++x)
    lit += f.pixel(*f.input.button, x, 12) != body;
  EXPECT_GT(lit, 0);
  f.input.emptyText.clear();
  f.input.procPaint();
  for (int x = 0; x < 200; ++x)
    EXPECT_EQ(f.pixel(*f.input.button, x, 12), body) << x;
}
