// A language chosen while the panels are open: their titles, captions and the timeline's layer
// names show the new language at once, and the built-in texts again when it is switched off.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Log/LogComponent.h"
#include "Component/ObjectList/ObjectListComponent.h"
#include "Component/Status/WindowTitleControl.h"
#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Control/TextControl.h"
#include "Control/TitleHeaderControl.h"
#include "System/FileName.h"
#include "System/Logger.h"
#include "TestSupport.h"
#include "TimelineSupport.h"
#include "Translate/TranslateService.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowFloating.h"

namespace {

namespace fs = std::filesystem;

struct Panels : TimelineTest::MediaFixture {
  Panels()
  {
    fs::create_directories(folder);
    TestSupport::writeFile(folder / "English.tvl2", "[Menu]\n"
                                                    "オブジェクトリスト=Object list\n"
                                                    "ログ=Log\n"
                                                    "[Name]\n"
                                                    "Layer=Ebene\n");
    System::Logger::acquire();
    list = &Component::ObjectListComponent::createInstance();
    log = &Component::LogComponent::createInstance();
    layer = &Component::LayerSettingComponent::createInstance();
    for (Window::WindowClient* c : {static_cast<Window::WindowClient*>(list), static_cast<Window::WindowClient*>(log),
                                    static_cast<Window::WindowClient*>(layer)})
      c->procShow(true);
    s.layout();
  }
  ~Panels()
  {
    use(L"");
    Component::LayerSettingComponent::destroyInstance();
    Component::LogComponent::destroyInstance();
    Component::ObjectListComponent::destroyInstance();
    System::Logger::release();
    fs::remove(folder / "English.tvl2");
  }
  // The choice of the settings dialog, applied.
  void use(const wchar_t* name)
  {
    translate.Language = name;
    translate.applyLanguage();
  }
  // What the window shows of a control.
  QImage shown(const Window::WindowControl& c)
  {
    return s.service->backBuffer().copy(c.visible.x, c.visible.y, c.visible.width, c.visible.height);
  }

  const fs::path folder{System::File::nativePath(System::FileName::getVariable(L"%Language%"))};
  Translate::TranslateService translate;
  Component::ObjectListComponent* list = nullptr;
  Component::LogComponent* log = nullptr;
  Component::LayerSettingComponent* layer = nullptr;
};

} // namespace

// Each place is compared with what it paints afresh in the language now chosen: a text left from
// the language before shows as a difference. Switched off, each shows what it showed at first.
TEST(PanelLanguage, TitlesCaptionsAndLayerNamesFollowASwitchBothWays)
{
  Panels f;
  struct Place {
    const char* name;
    Window::WindowControl* control;
  };
  const Place places[] = {
      {"timeline's layer names", f.timeline->layerHeader.get()},
      {"object list's title", f.list->header.get()},
      {"log's title", f.log->header.get()},
      {"layer window's caption", f.layer->title.get()},
  };
  std::vector<QImage> builtIn;
  for (const Place& p : places) {
    ASSERT_GT(p.control->visible.width, 0) << p.name;
    ASSERT_GT(p.control->visible.height, 0) << p.name;
    builtIn.push_back(f.shown(*p.control));
  }
  const auto expectShown = [&](bool english, const char* when) {
    for (size_t i = 0; i < std::size(places); ++i) {
      const Place& p = places[i];
      const QImage before = f.shown(*p.control);
      p.control->procPaint();
      EXPECT_TRUE(before == f.shown(*p.control)) << when << ": the " << p.name << " shows another language";
      EXPECT_EQ(before == builtIn[i], !english) << when << ": the " << p.name;
    }
    EXPECT_EQ(f.layer->title->text->text, english ? L"Ebene1" : L"Layer1") << when;
  };
  f.use(L"English");
  expectShown(true, "switched on");
  f.use(L"");
  expectShown(false, "switched off");
  f.use(L"English");
  expectShown(true, "switched on again");

  // a floating panel's frame carries the title (the panel is rebuilt as it floats)
  f.list->setFloating(true);
  f.list = Component::ObjectListComponent::getPointer();
  ASSERT_NE(f.list, nullptr);
  ASSERT_NE(f.list->frame, nullptr);
  EXPECT_EQ(f.list->frame->frameWindow->windowTitle(), QStringLiteral("Object list"));
  f.use(L"");
  EXPECT_EQ(f.list->frame->frameWindow->windowTitle(), QString::fromStdWString(L"オブジェクトリスト"));
}
