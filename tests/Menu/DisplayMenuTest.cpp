/*
 * Builds the display menu over test windows and a test timeline, triggers its actions and checks
 * what happens to windows, zoom, layer height, timeline options and log lines. The menu is reached
 * through the window service's View menu after DisplayMenu::acquire(), which a release() at the
 * end pairs. Checked and enabled states are read after the service menu's refresh(), since that
 * call brings the actions up to date.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "../Component/TimelineSupport.h"
#include "../Window/WindowTestSupport.h"
#include "LogCapture.h"
#include "Menu/DisplayMenu.h"
#include "MenuEntry.h"

namespace {

// Joins the entries with spaces, writes a separator as "-" and puts a sub-menu in brackets by
// calling itself. Text after a tab, where Qt menus carry the shortcut, is cut off, so the
// expectations hold whatever keys are assigned.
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

constexpr auto entry = &TestSupport::menuEntry;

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
  // The part before the first separator holds the windows: the panels stand at the top level,
  // while the two explorer windows share one sub-menu.
  EXPECT_EQ(text.substr(0, text.find(" - ")), "panel A panel B メディアエクスプローラー[folder one folder two]");
  // the shipped system.conf lists 0, 25, 33, 50, 67, 100, 150, 200, 300 and 400
  EXPECT_NE(text.find("プレビュー編集の拡大表示[WindowSize 25% 33% 50% 67% 100% 150% 200% 300% 400% - ズームイン "
                      "ズームアウト]"),
            std::string::npos)
      << text;

  // This pointer is used across the refresh() calls below, so the test needs refresh() to update
  // the actions in place and not rebuild them.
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

TEST(DisplayMenu, TimelineEntriesZoomStepLayersAndSwitchItsOptions)
{
  TimelineTest::Fixture f;
  f.add(0, 0, 100000);
  f.refresh();
  // With two heights and matching limits one step reaches either end: from 20 up to 40, where a
  // second step up must stay at 40.
  f.timeline->layerHeightMenu = {{L"small", 20}, {L"large", 40}};
  f.timeline->minLayerHeight = 20;
  f.timeline->maxLayerHeight = 40;
  f.timeline->setLayerHeight(20);
  Menu::DisplayMenu::acquire();
  QMenu* menu = f.s.service->menu->menus[Window::WindowMenuManager::View]->menu;
  // An ASSERT in here leaves only the lambda, so after a missing or disabled entry the test still
  // goes on with its next step.
  auto run = [&](const char* text) {
    QAction* a = entry(menu, QString::fromUtf8(text));
    ASSERT_NE(a, nullptr) << text;
    f.s.service->menu->refresh();
    ASSERT_TRUE(a->isEnabled()) << text;
    a->trigger();
  };

  // zoom steps keep the cursor frame where it was drawn and stop at the ends of the table
  struct Zoom {
    int from;
    const char* entry;
    int to;
  };
  // From 10000 one step leads to 15000 or 7500, while 100000 and 20 are the ends and must come
  // back unchanged.
  const Zoom zooms[] = {{10000, "ズームイン(レイヤー)", 15000},
                        {10000, "ズームアウト(レイヤー)", 7500},
                        {100000, "ズームイン(レイヤー)", 100000},
                        {20, "ズームアウト(レイヤー)", 20}};
  for (const Zoom& z : zooms) {
    f.timeline->setZoom(Edit::FrameZoom(z.from), 0, true);
    f.timeline->scrollTo(0, 100);
    f.scene().cursorFrame = 400;
    const int x = f.timeline->xOf(400);
    run(z.entry);
    EXPECT_EQ(f.scene().zoom.value(), z.to) << z.from << " " << z.entry;
    EXPECT_NEAR(f.timeline->xOf(400), x, 1) << z.from << " " << z.entry;
  }

  run("レイヤーの縦幅を大きく");
  EXPECT_EQ(f.timeline->layerHeight, 40);
  run("レイヤーの縦幅を大きく");
  EXPECT_EQ(f.timeline->layerHeight, 40);
  run("レイヤーの縦幅を小さく");
  EXPECT_EQ(f.timeline->layerHeight, 20);

  // the switches show the timeline's options and invert them with their log lines
  TestSupport::LogCapture log;
  QAction* grid = entry(menu, QString::fromUtf8("グリッド(BPM)の表示"));
  QAction* wave = entry(menu, QString::fromUtf8("音声波形の表示"));
  ASSERT_TRUE(grid && wave);
  // Opposite starting values let one pass cover both directions: the grid goes from 0 to 1, the
  // waveform from 1 to 0.
  f.timeline->setting.TempoGrid = 0;
  f.timeline->setting.DisplayWaveform = 1;
  f.s.service->menu->refresh();
  EXPECT_FALSE(grid->isChecked());
  EXPECT_TRUE(wave->isChecked());
  grid->trigger();
  wave->trigger();
  EXPECT_EQ(f.timeline->setting.TempoGrid, 1);
  EXPECT_EQ(f.timeline->setting.DisplayWaveform, 0);
  f.s.service->menu->refresh();
  EXPECT_TRUE(grid->isChecked());
  EXPECT_FALSE(wave->isChecked());
  std::vector<std::string> texts;
  for (const auto& line : log.at("INFO"))
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"set tempo grid enable=1", "set waveform enable=0"}));

  // without the timeline its entries are greyed
  Component::EditComponent::destroyInstance();
  f.s.service->menu->refresh();
  for (const char* text : {"ズームイン(レイヤー)", "レイヤーの縦幅を小さく", "グリッド(BPM)の表示", "音声波形の表示"})
    EXPECT_FALSE(entry(menu, QString::fromUtf8(text))->isEnabled()) << text;
  // The grid entry was checked before, so refresh() also has to clear the mark once the timeline
  // is gone.
  EXPECT_FALSE(grid->isChecked());
  Menu::DisplayMenu::release();
}
