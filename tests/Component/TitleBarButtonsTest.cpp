// The title bars of the setting panels after a menu of theirs: the menu takes the release of the
// press that opened it, and the next click must still reach the button under the pointer.
#include <gtest/gtest.h>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Status/WindowTitleControl.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Control/ButtonControl.h"
#include "Control/TextControl.h"
#include "Effect/Item/EffectItemNumber.h"
#include "SettingTestSupport.h"

using Component::WindowTitleControl;

TEST(TitleBars, CloseButtonHidesThePanelAfterAMenuOfTheTitle)
{
  SettingTest::Fixture f;
  auto figure = f.add(L"図形", 0);
  auto* x = dynamic_cast<Effect::EffectItemNumber*>(figure->chain.at(1)->findItem(L"X"));
  ASSERT_NE(x, nullptr);
  x->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  auto& time = Component::EffectTimeSettingComponent::createInstance();
  auto& color = Component::EffectColorSettingComponent::createInstance();
  auto& layer = Component::LayerSettingComponent::createInstance();
  auto& text = Component::EffectTextSettingComponent::createInstance();
  struct Case {
    const char* what;
    Window::WindowClient* panel;
    WindowTitleControl* bar;
    bool targetMenu; // the title's own menu of targets, else the menu button's
  };
  const Case cases[] = {
      {"time, target menu", &time, time.title.get(), true},
      {"time, menu button", &time, time.title.get(), false},
      {"colour, menu button", &color, color.title.get(), false},
      {"layer, menu button", &layer, layer.title.get(), false},
      {"text, menu button", &text, text.title.get(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.panel->procShow(true);
    f.s.layout();
    f.s.now += 1000; // no double click with the press before
    if (c.targetMenu) {
      f.edit->setFocusObject(figure);
      ASSERT_EQ(time.title->text->text, L"図形 [X,Y,Z] 直線移動(時間制御)");
    }
    SettingTest::PopupChoice choice(L"");
    const Window::Rect r = c.targetMenu ? c.bar->text->visible : c.bar->menuButton->visible;
    WindowTest::move(f.win(), r.x + 4, r.y + r.height / 2);
    WindowTest::press(f.win(), r.x + 4, r.y + r.height / 2); // its release goes to the menu
    ASSERT_EQ(choice.shown, 1);
    Window::Rect close;
    for (const auto& b : c.bar->buttons)
      if (auto* icon = dynamic_cast<Control::IconButtonControl*>(b.get()); icon && icon->icon == &Media::iconClose)
        close = icon->visible;
    ASSERT_GT(close.width, 0);
    const int cx = close.x + close.width / 2, cy = close.y + close.height / 2;
    f.s.now += 1000;
    WindowTest::move(f.win(), cx, cy);
    WindowTest::press(f.win(), cx, cy);
    WindowTest::release(f.win(), cx, cy);
    EXPECT_TRUE(c.panel->isHidden());
    EXPECT_EQ(choice.shown, 1);
  }
  Component::EffectTextSettingComponent::destroyInstance();
  Component::LayerSettingComponent::destroyInstance();
  Component::EffectColorSettingComponent::destroyInstance();
  Component::EffectTimeSettingComponent::destroyInstance();
}
