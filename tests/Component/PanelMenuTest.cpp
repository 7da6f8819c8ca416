// A right click on a panel where none of its controls takes one opens the panel's own menu.
#include <gtest/gtest.h>

#include <functional>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Log/LogComponent.h"
#include "Component/ObjectList/ObjectListComponent.h"
#include "Component/SceneList/SceneListComponent.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "SettingTestSupport.h"
#include "System/Logger.h"

namespace {

// A point of the panel, from its bottom left, that lies in no other input object taking a
// context menu (rows, views, tab headers).
bool freePoint(Window::WindowClient& panel, int& px, int& py)
{
  // Tries points every 4 pixels, row by row from the bottom up, each row from the left. A panel
  // 100 high at y 0 is tried at 97, 93 and so on down to 1. px and py are written only when a
  // point is found.
  const Window::Rect& r = panel.clientRect;
  for (int y = r.y + r.height - 3; y > r.y; y -= 4)
    for (int x = r.x + 3; x < r.x + r.width; x += 4) {
      bool covered = false;
      // The panel itself is left out, since its own area would rule out the points searched.
      // Others count only in the same window and while they can take the click; rect is checked
      // for null before it is read.
      for (Window::WindowMouse* m : Window::WindowMouseService::Get()->registry())
        covered |= m != &panel && m->window == panel.window && m->takesContextMenu && m->hitTestable && m->rect &&
                   m->rect->contains(x, y);
      if (!covered) {
        px = x;
        py = y;
        return true;
      }
    }
  // Also reached when the panel is 3 pixels high or less, as the loop then has no row to try.
  return false;
}

// The fixture parameter is unused; it gives shown<P> the signature of Case::make, so most panels
// can name it directly in the table.
template <class P>
Window::WindowClient* shown(SettingTest::Fixture&)
{
  P& p = P::createInstance();
  p.procShow(true);
  return &p;
}

} // namespace

TEST(PanelMenus, ARightClickOutsideThePanelsControlsOpensThePanelsMenu)
{
  struct Case {
    const char* panel;
    std::function<Window::WindowClient*(SettingTest::Fixture&)> make;
    std::function<void()> destroy;
    std::vector<std::wstring> entries; // the top level, "-" after a greyed one
  };
  const Case cases[] = {
      {"object list (below the rows)",
       [](SettingTest::Fixture& f) {
         // One object gives the list a row, so the free point has to be found beside a real row
         // and not in an empty list.
         f.add(L"図形", 0);
         Window::WindowClient* list = shown<Component::ObjectListComponent>(f);
         EXPECT_EQ(Component::ObjectListComponent::Get()->list->items.size(), 1u);
         return list;
       },
       Component::ObjectListComponent::destroyInstance,
       {L"貼り付け-", L"オプション", L"ウィンドウ配置"}},
      {"scene list (below the rows)",
       shown<Component::SceneListComponent>,
       Component::SceneListComponent::destroyInstance,
       {L"シーンを新規作成", L"ウィンドウ配置"}},
      {"layer setting",
       shown<Component::LayerSettingComponent>,
       Component::LayerSettingComponent::destroyInstance,
       {L"オプション", L"ウィンドウ配置"}},
      {"text setting",
       shown<Component::EffectTextSettingComponent>,
       Component::EffectTextSettingComponent::destroyInstance,
       {L"オプション", L"ウィンドウ配置"}},
      {"colour setting",
       shown<Component::EffectColorSettingComponent>,
       Component::EffectColorSettingComponent::destroyInstance,
       {L"オプション", L"ウィンドウ配置"}},
      {"time setting",
       shown<Component::EffectTimeSettingComponent>,
       Component::EffectTimeSettingComponent::destroyInstance,
       {L"中間点の位置を表示", L"中間点の時間を表示", L"オプション", L"ウィンドウ配置"}},
      {"timeline (outside the layers and the ruler)",
       shown<Component::EditComponent>,
       Component::EditComponent::destroyInstance,
       {L"グリッド(BPM)の表示", L"音声波形の表示", L"オプション", L"ウィンドウ配置"}},
      {"log (outside the view)",
       shown<Component::LogComponent>,
       Component::LogComponent::destroyInstance,
       {L"ログをコピー", L"ログをクリア", L"オプション", L"ウィンドウ配置"}},
  };
  System::Logger::acquire();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    // A new fixture for each case. The panel made in it is destroyed at the end of the round,
    // before the fixture goes out of scope.
    SettingTest::Fixture f;
    Window::WindowClient* panel = c.make(f);
    // The layout must come before freePoint(), which reads the panel's clientRect.
    f.s.layout();
    int x = 0, y = 0;
    ASSERT_TRUE(freePoint(*panel, x, y));
    // Has to exist before the click, as it records the menus opened and their entries.
    SettingTest::PopupChoice menu(L"");
    f.s.now += 1000;
    WindowTest::move(f.win(), x, y);
    WindowTest::press(f.win(), x, y, Qt::RightButton);
    WindowTest::release(f.win(), x, y, Qt::RightButton);
    // Exactly one menu: the click must neither be lost nor open a second one.
    EXPECT_EQ(menu.shown, 1);
    EXPECT_EQ(menu.entries, c.entries);
    c.destroy();
  }
  System::Logger::release();
}
