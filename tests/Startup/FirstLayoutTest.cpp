// The main window of a fresh start: inside the screen's available area with its frame, whatever
// rectangle was saved, and a first layout in which each panel has a usable share.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "Component/ObjectList/ObjectListComponent.h"
#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Dialog/AnswerSeam.h"
#include "StartupFixture.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace {

class FirstLayoutTest : public StartupFixture {
protected:
  void run(const std::function<void()>& check)
  {
    Startup::Application::setMessageLoop(check);
    Dialog::AnswerSeam seam;
    Startup::Application app({L"tavrin2"});
    EXPECT_EQ(app.run(), 0);
  }
};

TEST_F(FirstLayoutTest, SavedRectangleBeyondTheScreenIsBroughtInside)
{
  struct Case {
    const char* what;
    const char* window;
  } cases[] = {
      {"larger than the screen, above and left of it", "x=-400\r\ny=-300\r\nw=9000\r\nh=9000\r\n"},
      {"beyond the right and bottom edges", "x=5000\r\ny=4000\r\nw=640\r\nh=480\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::writeFile(appData() / "tavrin2.ini", std::string("[Window]\r\n") + c.window);
    run([] {
      Window::ProgramWindow& w = *Window::WindowService::Get()->mainWindow;
      const QRect area = w.screen()->availableGeometry();
      EXPECT_TRUE(area.contains(w.frameGeometry()))
          << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
          << w.frameGeometry().height() << " in " << area.width() << "x" << area.height();
      EXPECT_GE(w.width(), 256);
    });
  }
}

TEST_F(FirstLayoutTest, EveryPanelHasAUsableShareAtCommonSizes)
{
  run([] {
    Window::WindowService& windows = *Window::WindowService::Get();
    for (QSize size : {QSize(1280, 720 - 60), QSize(1920, 1080 - 60)}) { // less a title bar and a panel
      SCOPED_TRACE(size.width());
      windows.mainWindow->resize(size);
      windows.updateLayout();
      const Window::Rect setting = windows.pixelRect(&Component::SettingComponent::getInstance());
      const Window::Rect preview = windows.pixelRect(&Component::PreviewEditComponent::getInstance());
      const Window::Rect timeline = windows.pixelRect(Component::EditComponent::Get());
      // Values beside the 120-pixel labels, not cut to a few characters.
      EXPECT_GE(setting.width - 120, 220);
      // The object list above the settings, each with room for its rows.
      const Window::Rect objects = windows.pixelRect(Component::ObjectListComponent::Get());
      EXPECT_GE(setting.height, size.height() * 6 / 10);
      EXPECT_GE(objects.height, 150);
      EXPECT_EQ(objects.width, setting.width);
      // Every player button inside the preview, right of the time counter.
      const Component::PlayerNavigateControl& bar = *Component::PreviewEditComponent::getInstance().player();
      const Window::Rect first = bar.button(0).full, last = bar.button(7).full;
      EXPECT_GE(first.x, bar.counter().full.x + bar.counter().full.width);
      EXPECT_LE(last.x + last.width, preview.x + preview.width);
      EXPECT_GT(last.width, 0);
      EXPECT_GE(preview.height, 300);
      // Room for some layers and the frames of a few seconds.
      EXPECT_GE(timeline.height, 200);
      EXPECT_GE(timeline.width, 800);
    }
  });
}

} // namespace
