// A general plug-in's own window as a panel (tests/fixtures/plugins/test_window.c, an X11 window
// made by the plug-in on its own connection). The embedding needs the X11 platform: those tests run
// on a virtual display through ctest's x11_plugin_window and skip on the offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <dlfcn.h>

#include "../Window/WindowTestSupport.h"
#include "Component/PluginWindow/CommonWindowClient.h"
#include "Control/TitleHeaderControl.h"
#include "Dialog/AnswerSeam.h"
#include "EventLoop.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "Plugin/Host/CommonPluginService.h"
#include "TestSupport.h"
#include "Window/PopupMenu.h"

using Component::CommonWindowClient;

namespace {

bool onX11() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

std::filesystem::path windowPlugin()
{
  static TestSupport::TempDir dir("tavrin2-window-plugin");
  const std::filesystem::path out = dir.path() / "window.tvx2";
  if (!std::filesystem::exists(out)) {
    const std::filesystem::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    MediaTest::run("cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" + (root / "src").string() + " " +
                   TestSupport::fixture("plugins/test_window.c").string() + " -o " + out.string() + " -lX11");
  }
  return out;
}

struct WindowState {
  int viewable = -1;
  int x = 0, y = 0, width = 0, height = 0;
};

class PluginWindowX11 : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!onX11())
      GTEST_SKIP() << "needs the X11 platform: run through ctest x11_plugin_window";
    windows = std::make_unique<WindowTest::Services>(800, 600);
    windows->main()->show();
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return windows->main()->isVisible(); }));
    Plugin::CommonPluginService::setWindowClientFactory(&CommonWindowClient::create);
    common = std::make_unique<Plugin::CommonPluginService>(false);
    common->registerPlugin(windowPlugin().wstring());
    common->closeRegistration();
  }
  void TearDown() override
  {
    common.reset();
    Plugin::CommonPluginService::setWindowClientFactory(nullptr);
    windows.reset();
  }
  CommonWindowClient* panel()
  {
    for (Window::WindowClient* c : windows->service->clientsByNumber())
      if (auto* p = dynamic_cast<CommonWindowClient*>(c))
        return p;
    return nullptr;
  }
  template <class F>
  F* pluginFunction(const char* name)
  {
    void* handle = dlopen(windowPlugin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(handle);
    F* f = reinterpret_cast<F*>(dlsym(handle, name));
    dlclose(handle); // the host's own reference stays
    return f;
  }
  WindowState state()
  {
    auto* query = pluginFunction<int(unsigned long, int*, int*, int*, int*)>("test_window_state");
    WindowState s;
    QCoreApplication::processEvents(); // Qt's requests reach the server
    s.viewable = query(windows->main()->winId(), &s.x, &s.y, &s.width, &s.height);
    return s;
  }
  // Waits until the plug-in's window is viewable (or not) at the host control's rectangle.
  bool waitShownAtControl(bool viewable)
  {
    return TestSupport::pumpUntil([&] {
      const WindowState s = state();
      if (!viewable)
        return s.viewable == 0;
      const Window::Rect& r = panel()->host->full;
      return s.viewable == 1 && s.x == r.x && s.y == r.y + windows->main()->clientTop() && s.width == r.width &&
             s.height == r.height;
    });
  }
  void showPanel()
  {
    windows->service->dockClient(panel());
    panel()->procShow(true);
    windows->layout();
  }

  Dialog::AnswerSeam seam;
  TestSupport::LogCapture log;
  std::unique_ptr<WindowTest::Services> windows;
  std::unique_ptr<Plugin::CommonPluginService> common;
};

} // namespace

TEST(PluginWindow, IsRefusedOffTheX11Platform)
{
  if (onX11())
    GTEST_SKIP() << "the offscreen platform's case";
  WindowTest::Services windows;
  TestSupport::LogCapture log;
  EXPECT_EQ(CommonWindowClient::create(L"窓", reinterpret_cast<void*>(0x400001)), nullptr);
  ASSERT_EQ(log.at("ERROR").size(), 1u);
  EXPECT_NE(log.at("ERROR")[0].text.find("window clients need the X11 platform. [窓]"), std::string::npos);
  EXPECT_TRUE(windows.service->clientsByNumber().empty());
}

TEST_F(PluginWindowX11, ThePluginWindowFollowsItsPanel)
{
  ASSERT_EQ(common->windowClientCount(), 1u);
  CommonWindowClient* p = panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getTitle(), L"プラグインの窓");
  EXPECT_EQ(p->section.name(), "Window.プラグインの窓");
  // Registered hidden: the window its maker mapped is taken off the screen.
  EXPECT_TRUE(p->isHidden());
  EXPECT_TRUE(waitShownAtControl(false));

  // Shown from the display menu: the window appears below an empty header at the control.
  showPanel();
  EXPECT_TRUE(waitShownAtControl(true));
  EXPECT_EQ(p->header->title, L"");
  EXPECT_EQ(p->host->full.y, p->clientRect.y + p->header->anchorH);
  EXPECT_GT(p->host->full.height, 0);

  // It moves and sizes with the panel when the main window changes.
  const Window::Rect before = p->host->full;
  windows->main()->resize(1000, 700 + windows->main()->clientTop());
  QCoreApplication::processEvents();
  windows->layout();
  EXPECT_FALSE(p->host->full == before);
  EXPECT_TRUE(waitShownAtControl(true));

  // Hidden with the panel, and shown again at the next paint.
  p->procShow(false);
  windows->layout();
  EXPECT_TRUE(waitShownAtControl(false));
  showPanel();
  EXPECT_TRUE(waitShownAtControl(true));
}

TEST_F(PluginWindowX11, ThePanelCannotFloat)
{
  CommonWindowClient* p = panel();
  ASSERT_TRUE(p);
  showPanel();
  QStringList items;
  Window::PopupMenu::chooser = [&](QMenu& m) {
    std::function<void(QMenu&)> walk = [&](QMenu& menu) {
      for (QAction* a : menu.actions())
        a->menu() ? walk(*a->menu()) : void(items << a->text());
    };
    walk(m);
    return 0;
  };
  EXPECT_TRUE(p->takesContextMenu);
  p->procContextMenu(0, 0);
  Window::PopupMenu::chooser = nullptr;
  EXPECT_TRUE(items.contains("ウィンドウを閉じる"));
  EXPECT_FALSE(items.contains("ウィンドウを分離"));
  EXPECT_NE(TestSupport::exceptionText([&] { p->recreateInstance(); }).find("not support floating window"),
            std::string::npos);
}

TEST_F(PluginWindowX11, APanelGoneLeavesThePluginWindowAliveAndUnmapped)
{
  const unsigned long other = pluginFunction<unsigned long()>("test_make_window")();
  auto* exists = pluginFunction<int(unsigned long, int*)>("test_window_exists");
  {
    std::shared_ptr<void> client = CommonWindowClient::create(L"二つ目", reinterpret_cast<void*>(other));
    ASSERT_TRUE(client);
    auto* second = static_cast<CommonWindowClient*>(client.get());
    windows->service->dockClient(second);
    second->procShow(true);
    windows->layout();
    int mapped = 0;
    EXPECT_TRUE(TestSupport::pumpUntil([&] { return exists(other, &mapped) && mapped; }));
    // a second panel of the same name is refused
    EXPECT_EQ(CommonWindowClient::create(L"二つ目", reinterpret_cast<void*>(other)), nullptr);
  }
  QCoreApplication::processEvents();
  int mapped = 1;
  EXPECT_EQ(exists(other, &mapped), 1);
  EXPECT_EQ(mapped, 0);
  EXPECT_EQ(log.at("ERROR").size(), 1u); // the refused name
}
