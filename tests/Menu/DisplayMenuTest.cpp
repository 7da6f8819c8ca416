#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "../Window/WindowTestSupport.h"
#include "Menu/DisplayMenu.h"

namespace {

std::string dump(const QMenu* menu)
{
  std::string out;
  for (QAction* a : menu->actions()) {
    if (!out.empty())
      out += " ";
    out += a->isSeparator() ? std::string("-") : a->text().section('\t', 0, 0).toStdString();
    if (a->menu())
      out += "[" + dump(a->menu()) + "]";
  }
  return out;
}

} // namespace

TEST(DisplayMenu, WindowEntriesToggleTheirWindowsAndZoomEntriesFollowTheList)
{
  WindowTest::Services s;
  auto* a = s.add(L"panel A", "Window.a", {0, 0, 0.5f, 1, 0, true});
  s.add(L"panel B", "Window.b", {0.5f, 0, 1, 1, 1, true});
  s.add(L"folder one", "Window.explorer:1", {0, 0, 1, 1, 2, false});
  s.add(L"folder two", "Window.explorer:2", {0, 0, 1, 1, 2, false});
  s.layout();
  Menu::DisplayMenu::acquire();
  QMenu* menu = s.service->menu->menus[Window::WindowMenuManager::View]->menu;
  const std::string text = dump(menu);
  EXPECT_EQ(text.substr(0, text.find(" - ")), "panel A panel B メディアエクスプローラー[folder one folder two]");
  // the shipped system.conf lists 0, 25, 33, 50, 67, 100, 150, 200, 300 and 400
  EXPECT_NE(text.find("プレビュー編集の拡大表示[WindowSize 25% 33% 50% 67% 100% 150% 200% 300% 400% - ズームイン "
                      "ズームアウト]"),
            std::string::npos)
      << text;

  QAction* entry = menu->actions()[0];
  s.service->menu->refresh();
  EXPECT_TRUE(entry->isChecked());
  entry->trigger();
  EXPECT_TRUE(a->isHidden());
  s.service->menu->refresh();
  EXPECT_FALSE(entry->isChecked());
  entry->trigger();
  EXPECT_FALSE(a->isHidden());
  Menu::DisplayMenu::release();
}

TEST(DisplayMenu, ZoomTexts)
{
  EXPECT_EQ(Menu::DisplayMenu::zoomText(0), L"WindowSize");
  EXPECT_EQ(Menu::DisplayMenu::zoomText(100), L"100%");
}
