// The time ruler takes the first press after a setting row's drop-down list or typing ended, however
// it ended: real window events, so that the open list gets the presses as a popup does.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <functional>

#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectItemSelectControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/TimeGaugeControl.h"
#include "TimelineSupport.h"
#include "Window/ListBox.h"

namespace {

// Each test builds its own fixture, so the scene, the cursor and the setting window start afresh.
// The members depend on order: target() must fill the setting window before row() can find a
// control, and the layout must have run before click() uses a rectangle.
struct RulerFixture : TimelineTest::MediaFixture {
  RulerFixture()
  {
    setting = &Component::SettingComponent::createInstance();
    setting->procShow(true);
    win()->show();
    QApplication::setActiveWindow(win());
    // Clicks go through the window handle, so the window has to be exposed before the first one is
    // sent.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(win()));
    s.layout();
  }
  ~RulerFixture() { Component::SettingComponent::destroyInstance(); }
  // Frames 0 to 99 keep frame 40, which the tests click, inside the object. The layout runs after
  // setTarget so that the new rows have rectangles to click.
  std::shared_ptr<Edit::Object> target(const wchar_t* effect)
  {
    auto o = scene().createLayerObject(effect, 0, 0, 99);
    scene().updateLayers();
    edit->setFocusObject(o);
    setting->setTarget(o);
    s.layout();
    return o;
  }
  // Looks only in the first block. The first row with the name decides: if its control is of
  // another type the cast gives null, which callers must check.
  template <class T>
  T* row(const wchar_t* name)
  {
    for (const auto& c : setting->blocks.at(0)->itemControls)
      if (c->getItem() && c->getItem()->name == name)
        return dynamic_cast<T*>(c.get());
    return nullptr;
  }
  // A window point of the client point, for events through the window system.
  QPoint at(int x, int y) { return {x, y + static_cast<Window::ProgramWindow*>(win())->clientTop()}; }
  void click(const Window::Rect& r)
  {
    later();
    const QPoint p = at(r.x + 5, r.y + r.height / 2);
    QTest::mouseMove(win()->windowHandle(), p);
    QTest::mouseClick(win()->windowHandle(), Qt::LeftButton, {}, p);
  }
  void clickRuler(int frame)
  {
    const Window::Rect& g = timeline->timeGauge->full;
    // The rectangle starts 5 pixels left of the frame's column because click() presses 5 pixels
    // inside the left edge; the two cancel out and the press lands on xOf(frame).
    click({g.x + timeline->xOf(frame) - 5, g.y, 10, g.height});
  }
  Component::SettingComponent* setting = nullptr;
};

// The cast is unchecked, so the object's first effect must have a select item of this name.
int32_t kindOf(const Edit::Object& o)
{
  return static_cast<Effect::EffectItemSelect*>(o.chain.front()->findItem(L"種類"))->value;
}

} // namespace

TEST(RulerAfterInput, TheFirstPressAfterADropDownMovesTheCursor)
{
  using Keys = std::vector<Qt::Key>;
  struct Case {
    const char* how;
    Keys keys;
    int clickedRow; // a click on the list's entry after the keys, -1 for none
    int32_t kind;   // what the list leaves chosen
  };
  // The list opens with entry 0 marked, so one Down and Return choose 1, while Home goes back to
  // 0. Escape and the ruler press drop the moved mark and leave 0.
  const Case cases[] = {
      {"Return takes the marked entry", {Qt::Key_Down, Qt::Key_Return}, -1, 1},
      {"Home and Return", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Home, Qt::Key_Return}, -1, 0},
      {"Escape closes it", {Qt::Key_Down, Qt::Key_Escape}, -1, 0},
      {"the press on the ruler closes it", {Qt::Key_Down}, -1, 0},
      {"a click on an entry", {}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    RulerFixture f;
    const auto o = f.target(L"シーンチェンジ");
    auto* kind = f.row<Component::EffectItemSelectControl>(L"種類");
    ASSERT_TRUE(kind);
    f.click(kind->value->full);
    ASSERT_TRUE(Window::ListBox::isOpen());
    QListWidget* list = Window::ListBox::widget();
    // Keys go to the list's own window, not the main one.
    for (Qt::Key k : c.keys)
      QTest::keyClick(list->windowHandle(), k);
    if (c.clickedRow >= 0) {
      // visualItemRect is in viewport coordinates, while the click needs a point in the list's
      // window.
      const QPoint p = list->viewport()->mapTo(list, list->visualItemRect(list->item(c.clickedRow)).center());
      QTest::mouseMove(list->windowHandle(), p);
      QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, p);
    }
    f.clickRuler(40);
    EXPECT_FALSE(Window::ListBox::isOpen());
    EXPECT_EQ(kindOf(*o), c.kind);
    EXPECT_EQ(f.scene().cursorFrame, 40);
    EXPECT_EQ(f.s.mouse->pressTarget, nullptr); // the ruler's press ended with its release
  }
}

TEST(RulerAfterInput, TheFirstPressAfterTypingIntoASliderMovesTheCursor)
{
  RulerFixture f;
  const auto o = f.target(L"図形");
  auto* size = f.row<Component::EffectItemNumberControl>(L"サイズ");
  ASSERT_TRUE(size);
  f.click(size->startSlider->button->full);
  QWindow* w = f.win()->windowHandle();
  // Selects the old text so that the typed 50 replaces it.
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_5);
  QTest::keyClick(w, Qt::Key_0);
  QTest::keyClick(w, Qt::Key_Return);
  // Checked before the ruler is touched, so it is Return that stored the value.
  EXPECT_DOUBLE_EQ(static_cast<Effect::EffectItemNumber*>(o->chain.front()->findItem(L"サイズ"))->valueAt(0), 50.0);
  f.clickRuler(40);
  EXPECT_EQ(f.scene().cursorFrame, 40);
}
