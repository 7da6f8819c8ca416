// Panels dock into the five areas, follow dragged separators, group in tabs, float in frames and
// come back where they were after the service is built again.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Window/ModalScope.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowControl.h"
#include "Window/WindowFloating.h"
#include "Window/WindowFooter.h"
#include "Window/WindowGroupTab.h"
#include "WindowTestSupport.h"

using namespace WindowTest;
using Window::ClientPlacement;

namespace {

// The built-in panels with their default placements.
struct Defaults {
  Panel *explorer, *scene, *objects, *setting, *color, *preview, *edit, *time, *log;
  explicit Defaults(Services& s)
  {
    explorer = s.add(L"エクスプローラ", "Window.explorer", {0, 0, 0.2f, 0.7f, 0, true}, Qt::red, 0);
    scene = s.add(L"シーン", "Window.scene.list", {0, 0.7f, 0.2f, 1, 0, true}, Qt::green);
    objects = s.add(L"オブジェクト", "Window.object.list", {0.8f, 0, 1, 0.3f, 1, true}, Qt::blue);
    setting = s.add(L"設定", "Window.setting", {0.8f, 0.3f, 1, 0.7f, 1, true}, Qt::yellow);
    color = s.add(L"色", "Window.setting.color", {0.8f, 0.7f, 1, 1, 1, false}, Qt::cyan, 2);
    preview = s.add(L"プレビュー", "Window.preview", {0.2f, 0, 0.8f, 0.7f, 2, true}, Qt::magenta);
    edit = s.add(L"タイムライン", "Window.edit", {0.2f, 0.7f, 0.5f, 1, 3, true}, Qt::white);
    time = s.add(L"時間", "Window.setting.time", {0.5f, 0.7f, 0.8f, 1, 3, false}, Qt::gray, 2);
    log = s.add(L"ログ", "Window.log", {0, 0.7f, 1, 1, 4, false}, Qt::darkRed);
    s.layout();
  }
};

int right(const Window::Rect& r) { return r.x + r.width; }
int bottom(const Window::Rect& r) { return r.y + r.height; }

// Keeps the main settings file in memory across two window services, like a restart.
struct KeepSettings {
  KeepSettings() { Setting::SettingService::acquire(); }
  ~KeepSettings() { Setting::SettingService::release(); }
};

} // namespace

TEST(Layout, FreshSettingsGiveTheDefaultLayout)
{
  Services s(800, 600);
  Defaults d(s);
  const int sep = Window::Style::windowSeparatorSize;
  EXPECT_EQ(s.service->layoutWidth, 800 - 2 + sep);
  EXPECT_EQ(s.service->layoutHeight, 600 - 24 + sep);
  EXPECT_EQ(d.explorer->clientRect, (Window::Rect{1, 0, 155, 401}));
  EXPECT_EQ(d.scene->clientRect.x, d.explorer->clientRect.x);
  EXPECT_EQ(d.scene->clientRect.y, bottom(d.explorer->clientRect) + sep);
  EXPECT_EQ(d.preview->clientRect.x, right(d.explorer->clientRect) + sep);
  EXPECT_EQ(d.edit->clientRect.y, bottom(d.preview->clientRect) + sep);
  // the only visible bottom panel fills the bottom of the middle
  EXPECT_EQ(right(d.edit->clientRect), right(d.preview->clientRect));
  EXPECT_EQ(d.objects->clientRect.x, right(d.preview->clientRect) + sep);
  EXPECT_EQ(d.setting->clientRect.y, bottom(d.objects->clientRect) + sep);
  EXPECT_EQ(bottom(d.scene->clientRect), 600 - 24);
  for (Panel* hidden : {d.color, d.time, d.log})
    EXPECT_EQ(hidden->clientRect, (Window::Rect{65536, 65536, 0, 0}));
  // what the panels drew is in the back buffer, the footer below them
  EXPECT_EQ(s.pixel(50, 50), QColor(Qt::red));
  EXPECT_EQ(s.pixel(400, 100), QColor(Qt::magenta));
  EXPECT_EQ(s.pixel(400, 590), s.service->brushes.get(Window::StyleBrushList::Footer).color);
  // a hidden panel is never hit
  auto* hit = s.mouse->hitTest(s.main(), 65536, 65536);
  s.mouse->unlock();
  EXPECT_EQ(hit, nullptr);
}

TEST(Layout, DraggingASeparatorResizesBothSidesAndSwapsPastTheNeighbour)
{
  Services s(800, 600);
  Defaults d(s);
  const int explorerHeight = d.explorer->clientRect.height;
  const int y = bottom(d.explorer->clientRect) + 2;
  press(s.main(), 50, y);
  ASSERT_EQ(s.service->attached.size(), 2u);
  EXPECT_EQ(s.mouse->requestedCursor, Window::MouseCursor::SizeNS);
  move(s.main(), 50, y + 50, Qt::LeftButton);
  release(s.main(), 50, y + 50);
  EXPECT_NEAR(d.explorer->clientRect.height, explorerHeight + 50, 1);
  EXPECT_EQ(d.scene->clientRect.y, bottom(d.explorer->clientRect) + Window::Style::windowSeparatorSize);
  EXPECT_TRUE(s.service->attached.empty());

  // dragged up past the upper panel's top the two exchange places
  const int y2 = bottom(d.explorer->clientRect) + 2;
  press(s.main(), 50, y2);
  move(s.main(), 50, 0, Qt::LeftButton);
  EXPECT_EQ(s.mouse->requestedCursor, Window::MouseCursor::Cursor32652);
  move(s.main(), 50, -y2 - 10, Qt::LeftButton);
  release(s.main(), 50, -y2 - 10);
  EXPECT_EQ(d.scene->clientRect.y, 0);
  EXPECT_GT(d.explorer->clientRect.y, d.scene->clientRect.y);
}

TEST(Layout, SeparatorBetweenAreasStopsTwentyFourPixelsFromTheFarEdges)
{
  Services s(800, 600);
  Defaults d(s);
  const int x = right(d.explorer->clientRect) + 2;
  press(s.main(), x, 100);
  ASSERT_GE(s.service->attached.size(), 2u);
  move(s.main(), x + 700, 100, Qt::LeftButton);
  release(s.main(), x + 700, 100);
  // the preview keeps 24 pixels of the layout width, separator included; nothing was swapped
  EXPECT_NEAR((d.preview->place[2] - d.preview->place[0]) * s.service->layoutWidth, 24, 0.5);
  EXPECT_EQ(d.preview->area, 2);
  EXPECT_LT(d.explorer->clientRect.x, d.preview->clientRect.x);
}

TEST(Layout, PlacementComesBackAfterARestart)
{
  KeepSettings keep;
  Window::Rect before;
  {
    Services s(800, 600);
    Defaults d(s);
    const int y = bottom(d.explorer->clientRect) + 2;
    press(s.main(), 50, y);
    move(s.main(), 50, y + 40, Qt::LeftButton);
    release(s.main(), 50, y + 40);
    d.objects->procShow(false);
    s.layout();
    before = d.explorer->clientRect;
  }
  Services s(800, 600);
  Defaults d(s);
  EXPECT_EQ(d.explorer->clientRect, before);
  EXPECT_TRUE(d.objects->isHidden());
  EXPECT_EQ(s.service->w, 800);
}

TEST(Layout, MainWindowKeepsItsMinimumAndSavesItsRectangle)
{
  KeepSettings keep;
  {
    Services s(800, 600);
    s.main()->resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(s.main()->width(), 256);
    EXPECT_GE(s.main()->height(), 256);
    s.main()->setGeometry(40, 50, 700, 500); // inside the screen, which a saved rectangle must fit
    QApplication::processEvents();
  }
  auto& ini = *Setting::SettingService::getMainSettings();
  EXPECT_EQ(ini.getOrCreateValue("Window", "w").text, "700");
  EXPECT_EQ(ini.getOrCreateValue("Window", "h").text, "500");
  Services again(0, 0);
  EXPECT_EQ(again.main()->width(), 700);
}

TEST(Layout, ShowingAPanelInAnEmptyAreaMakesRoomAndAllHiddenShowsTheBackground)
{
  Services s(800, 600);
  Defaults d(s);
  s.service->showClient(d.log); // the centre makes no room; its row is carved out of the rest
  EXPECT_FALSE(d.log->isHidden());
  EXPECT_GT(d.log->clientRect.width, 0);
  for (Panel* p : {d.explorer, d.scene, d.objects, d.setting, d.preview, d.edit, d.log})
    p->procShow(false);
  s.layout();
  EXPECT_EQ(s.pixel(400, 300), s.service->brushes.get(Window::StyleBrushList::Background).color);
}

TEST(Layout, GroupedPanelsShareOneSlotWithTabs)
{
  Services s(800, 600);
  Defaults d(s);
  s.service->setGrouping(d.objects, true);
  s.service->setGrouping(d.setting, true);
  EXPECT_TRUE(d.objects->isHidden());
  EXPECT_FALSE(d.setting->isHidden());
  ASSERT_TRUE(d.setting->tabHeader);
  EXPECT_EQ(d.setting->tabHeaderHeight(), std::min(d.setting->clientRect.height / 2, 20));
  auto* tab = static_cast<Window::WindowGroupTab::Control*>(d.setting->tabHeader->children.front());
  // the first tab is the hidden member: a click shows it in the group's slot
  const Window::Rect header = tab->visible;
  const Window::Rect slot = d.setting->clientRect;
  press(s.main(), header.x + 2, header.y + 2);
  release(s.main(), header.x + 2, header.y + 2);
  EXPECT_FALSE(d.objects->isHidden());
  EXPECT_TRUE(d.setting->isHidden());
  EXPECT_EQ(d.objects->clientRect, slot);
  // ungrouping the only visible member shows the first remaining one
  s.service->setGrouping(d.objects, false);
  EXPECT_FALSE(d.setting->isHidden());
  EXPECT_EQ(d.objects->group, 0);
}

TEST(Layout, FloatingPanelLivesInItsOwnFrame)
{
  Services s(800, 600);
  Defaults d(s);
  d.preview->setFloating(true);
  EXPECT_EQ(d.preview->recreated, 1);
  EXPECT_EQ(d.preview->floating, 1);
  // the rebuilt panel has a frame of its own at the remembered rectangle
  d.preview->procShow(true);
  s.panels.erase(std::find_if(s.panels.begin(), s.panels.end(), [&](auto& p) { return p.get() == d.preview; }));
  Panel* floating = s.add(L"プレビュー", "Window.preview", {0.2f, 0, 0.8f, 0.7f, 2, true}, Qt::magenta);
  ASSERT_TRUE(floating->frame);
  s.layout();
  Window::ProgramWindow* frame = floating->frame->frameWindow;
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(floating->window, frame);
  frame->resize(50, 50);
  QApplication::processEvents();
  EXPECT_GE(frame->width(), 128);
  EXPECT_EQ(floating->clientRect.width, frame->width());
  EXPECT_EQ(floating->frame->backBuffer().pixelColor(10, 10), QColor(Qt::magenta));
  // closing the frame hides the panel; the frame stays for the next showing
  QCloseEvent close;
  QCoreApplication::sendEvent(frame, &close);
  EXPECT_TRUE(floating->isHidden());
  EXPECT_FALSE(frame->isVisible());
  s.service->showClient(floating);
  EXPECT_TRUE(frame->isVisible());
}

TEST(ModalScope, DisablesEveryWindowAndRestoresOnEveryExit)
{
  Services s(800, 600);
  Defaults d(s);
  int stops = 0;
  s.service->stopPlayback = [&] { ++stops; };
  d.edit->setFloating(true);
  Panel* a = s.add(L"a", "Window.float.a", {0, 0, 1, 1, 4, true});
  Panel* b = s.add(L"b", "Window.float.b", {0, 0, 1, 1, 4, true});
  a->setFloating(true);
  b->setFloating(true);
  s.panels.pop_back();
  s.panels.pop_back();
  a = s.add(L"a", "Window.float.a", {0, 0, 1, 1, 4, true});
  b = s.add(L"b", "Window.float.b", {0, 0, 1, 1, 4, true});
  ASSERT_TRUE(a->frame && b->frame);
  b->frame->frameWindow->setEnabled(false);
  try {
    Window::ModalScope scope;
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(s.main()->isEnabled());
    EXPECT_FALSE(a->frame->frameWindow->isEnabled());
    {
      Window::ModalScope nested; // leaves what is already disabled alone
    }
    EXPECT_FALSE(s.main()->isEnabled());
    throw std::runtime_error("dialog failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(s.main()->isEnabled());
  EXPECT_TRUE(a->frame->frameWindow->isEnabled());
  EXPECT_FALSE(b->frame->frameWindow->isEnabled());
}

TEST(ModalScope, MessageBoxRunsInsideItIsOwnedByTheMainWindowAndTipsAreTheToolTip)
{
  // No test seam: a real box, closed by a timer that looks at the program while it is open.
  Services s(800, 600);
  int stops = 0;
  s.service->stopPlayback = [&] { ++stops; };
  bool mainEnabled = true;
  QWidget* owner = nullptr;
  QTimer::singleShot(20, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box)
      return;
    mainEnabled = s.main()->isEnabled();
    owner = box->parentWidget();
    box->close();
  });
  Dialog::showInformation(L"info");
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(mainEnabled);
  EXPECT_EQ(owner, s.main());
  EXPECT_TRUE(s.main()->isEnabled());
  Dialog::showToolTipAtCursor(L"tip", -1); // the tips of the lower layers
  EXPECT_EQ(Window::ToolTips::text(), L"tip");
  EXPECT_LT(Window::ToolTips::timeout(), 0);
  Window::ToolTips::hide();
}

TEST(Footer, ProgressBarTextsAndCursor)
{
  Services s(800, 600);
  Window::WindowFooter& f = *s.service->footer;
  auto& brushes = s.service->brushes;
  f.setProgress(L"Loading...", nullptr, 0.5f);
  EXPECT_EQ(s.mouse->appliedCursor, Window::MouseCursor::Wait);
  const int y = 600 - 3;
  EXPECT_EQ(s.pixel(790, y), brushes.get(Window::StyleBrushList::FooterProgress0).color);
  EXPECT_EQ(s.pixel(300, y), brushes.get(Window::StyleBrushList::FooterProgress1).color);
  f.setProgress(L"Loading...", nullptr, 0.9f); // the same text only moves the bar
  EXPECT_EQ(s.pixel(700, y), brushes.get(Window::StyleBrushList::FooterProgress1).color);
  f.setProgress(L"", nullptr, 0);
  EXPECT_EQ(s.mouse->appliedCursor, Window::MouseCursor::Arrow);
  EXPECT_EQ(s.pixel(790, y), brushes.get(Window::StyleBrushList::Footer).color);
  // a long left text is clipped a third of the footer height before the right text
  f.setText(std::wstring(300, L'W').c_str(), L"R");
  const QColor text = brushes.get(Window::StyleBrushList::Text).color;
  bool gapClear = true;
  for (int x = 770; x < 778; ++x)
    for (int yy = 580; yy < 598; ++yy)
      gapClear = gapClear && s.pixel(x, yy) != text;
  EXPECT_TRUE(gapClear);
}

TEST(Layout, DraggingTheVisibleTabReordersTheGroup)
{
  Services s(800, 600);
  Defaults d(s);
  Panel* third = s.add(L"三", "Window.third", {0.8f, 0.7f, 1, 1, 1, true});
  s.layout();
  for (Panel* p : {d.objects, d.setting, third})
    s.service->setGrouping(p, true);
  ASSERT_FALSE(third->isHidden());
  auto* tab = static_cast<Window::WindowGroupTab::Control*>(third->tabHeader->children.front());
  tab->procPaint();
  ASSERT_EQ(tab->tabs.size(), 3u);
  ASSERT_EQ(tab->tabs.back(), third);
  const Window::Rect h = tab->visible;
  press(s.main(), h.x + h.width - 3, h.y + 2); // the visible member's own tab: a tab drag
  EXPECT_TRUE(s.mouse->armed);
  move(s.main(), h.x + h.width / 2, h.y + 2, Qt::LeftButton);
  move(s.main(), h.x + 3, h.y + 2, Qt::LeftButton);
  release(s.main(), h.x + 3, h.y + 2);
  tab->procPaint();
  EXPECT_EQ(tab->tabs.front(), third);
  std::vector<int> keys;
  for (auto* c : tab->tabs)
    keys.push_back(c->group);
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
}

// The tab header's menu: the hovered tab's area, float and group items, with the moves of the
// group's visible member, whichever tab was clicked.
TEST(Layout, TabMenuMovesTheVisibleMemberFromAnyTab)
{
  Services s(800, 600);
  Defaults d(s);
  s.service->showClient(d.color); // another shown panel of the right area, below the group
  s.service->setGrouping(d.objects, true);
  s.service->setGrouping(d.setting, true);
  ASSERT_TRUE(d.objects->isHidden());
  auto* tab = static_cast<Window::WindowGroupTab::Control*>(d.setting->tabHeader->children.front());
  tab->procPaint();
  ASSERT_EQ(tab->tabs, (std::vector<Window::WindowClient*>{d.objects, d.setting}));
  ASSERT_LT(d.setting->clientRect.y, d.color->clientRect.y);
  // entries in order; a submenu as "name>" ... "<"; "-" a separator, "~" greyed, "*" checked
  QStringList entries;
  QString pick;
  std::function<int(QMenu&)> walk = [&](QMenu& m) {
    int id = 0;
    for (QAction* a : m.actions()) {
      if (a->isSeparator()) {
        entries << "-";
      } else if (a->menu()) {
        entries << a->text() + ">";
        id = std::max(id, walk(*a->menu()));
        entries << "<";
      } else {
        entries << (a->isEnabled() ? "" : "~") + a->text() + (a->isChecked() ? "*" : "");
        if (a->text() == pick)
          id = a->data().toInt();
      }
    }
    return id;
  };
  Window::PopupMenu::chooser = [&](QMenu& m) {
    entries.clear();
    return walk(m);
  };
  const Window::Rect h = tab->visible;
  auto rightClick = [&](int tabIndex) {
    const int x = h.x + h.width * (2 * tabIndex + 1) / 4, y = h.y + h.height / 2;
    move(s.main(), x, y);
    press(s.main(), x, y, Qt::RightButton);
    release(s.main(), x, y, Qt::RightButton);
  };
  const std::string expected =
      "左側エリア 右側エリア* 上側エリア 下側エリア 中央エリア - ウィンドウの移動> ~先頭に移動 "
      "~上に移動 下に移動 最後に移動 < ウィンドウを分離 ウィンドウのグループ化*";
  rightClick(1); // the visible member's own tab
  EXPECT_EQ(entries.join(' ').toStdString(), expected);
  pick = "下に移動";
  rightClick(0); // a hidden member's tab: the visible member moves
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(entries.join(' ').toStdString(), expected);
  EXPECT_GT(d.setting->clientRect.y, d.color->clientRect.y);
  EXPECT_TRUE(d.objects->isHidden());
  EXPECT_FALSE(d.setting->isHidden());
}

TEST(Layout, GroupedPanelMovedToAnotherAreaLeavesItsGroupVisible)
{
  Services s(800, 600);
  Defaults d(s);
  s.service->setGrouping(d.objects, true);
  s.service->setGrouping(d.setting, true);
  ASSERT_FALSE(d.setting->isHidden());
  d.setting->setArea(0);
  EXPECT_FALSE(d.objects->isHidden()); // the group stays visible in the old area
  EXPECT_EQ(d.setting->area, 0);
  EXPECT_FALSE(d.setting->isHidden());
  EXPECT_LT(d.setting->clientRect.x, d.objects->clientRect.x);
}

TEST(Layout, MaximisedWindowKeepsTheLastNormalRectangle)
{
  KeepSettings keep;
  {
    Services s(0, 0);
    s.main()->setGeometry(30, 40, 700, 500);
    QApplication::processEvents();
    s.main()->showMaximized();
    QApplication::processEvents();
    if (!s.main()->isMaximized())
      GTEST_SKIP() << "the platform does not maximise windows";
    EXPECT_EQ(s.service->zoom, 1);
    EXPECT_EQ(s.service->w, 700);
  }
  Services again(0, 0);
  EXPECT_TRUE(again.main()->isMaximized());
  again.main()->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(again.main()->width(), 700);
}

namespace {

// A panel with a key of its own, as the setting windows have: its value dies before the client's
// section, so it hands the key back when it goes.
class PanelWithOption : public Panel {
public:
  PanelWithOption() : Panel(L"Option", "Window.Option", {0, 0, 1, 1, 0, true})
  {
    section.addInt("Option", &Option, 5);
    section.load();
  }
  ~PanelWithOption() override { section.release({&Option}); }
  int Option = 0;
};

} // namespace

TEST(Layout, ADerivedPanelsOwnKeyIsWrittenWhenItGoesAndReadByTheNext)
{
  KeepSettings keep;
  {
    Services s(800, 600);
    PanelWithOption p;
    EXPECT_EQ(p.Option, 5);
    p.Option = 9;
  }
  auto& ini = *Setting::SettingService::getMainSettings();
  EXPECT_EQ(ini.getOrCreateValue("Window.Option", "Option").text, "9");
  Services again(800, 600);
  PanelWithOption p;
  EXPECT_EQ(p.Option, 9);
}

TEST(Layout, ALayoutPassPaintsEveryPixelAboveTheFooter)
{
  // Old pixels of another layout must not survive anywhere: panels, separators, frames, the edge
  // columns, tab headers, the empty layout.
  Services s(800, 600);
  Defaults d(s);
  const QRgb stale = qRgb(1, 254, 3);
  const auto strayAfterLayout = [&](const char* what) {
    s.service->backBuffer().fill(stale);
    s.layout();
    const QImage& image = s.service->backBuffer();
    int count = 0;
    QPoint first;
    for (int y = 0; y < 600 - 24; ++y)
      for (int x = 0; x < 800; ++x)
        if (image.pixel(x, y) == stale && !count++)
          first = {x, y};
    EXPECT_EQ(count, 0) << what << ": the first kept pixel at " << first.x() << "," << first.y();
  };
  // two stacked left panels, the preview, the timeline, two right panels
  strayAfterLayout("default layout");
  s.service->setGrouping(d.objects, true);
  s.service->setGrouping(d.setting, true);
  strayAfterLayout("right panels in tabs");
  d.color->procShow(true);
  d.time->procShow(true);
  strayAfterLayout("more panels shown");
  for (Panel* p : {d.explorer, d.scene, d.objects, d.setting, d.color, d.preview, d.edit, d.time})
    p->procShow(false);
  strayAfterLayout("empty layout");
}
