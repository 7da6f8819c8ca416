/*
 * Runs the complete application object inside the test process and checks how it starts, ends and
 * fails. Hooks are installed before run(): an observer is told a phase ("create", "end" or
 * "release") and a step name, and a message loop function can replace the real one to look at live
 * services between start and end. The steps create the services, the loop runs, then come the end
 * steps and the releases, and run() returns the exit code. What is left is judged by the global
 * service pointers, the recorded message boxes and the files under appData(). Services are gone
 * once run() returns, so their values have to be copied out inside the loop or the observer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "Component/Explorer/ExplorerComponent.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/SceneList/SceneListComponent.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Status/StatusComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/Calculator.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemStatic.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/DialogTemplate.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/Direct3DService.h"
#include "MenuEntry.h"
#include "Render/RenderService.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "StartupFixture.h"
#include "System/File.h"
#include "System/Logger.h"
#include "System/Text.h"
#include "Translate/TranslateService.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace {

using Record = std::vector<std::pair<std::string, std::string>>;

// Keeps the record's order and its duplicates, so the result can be compared exactly with an
// expected sequence of steps.
std::vector<std::string> stepsOf(const Record& record, const std::string& phase)
{
  std::vector<std::string> out;
  for (const auto& [p, s] : record) {
    if (p == phase) {
      out.push_back(s);
    }
  }
  return out;
}

// True when the names appear in this order in the list (others may stand between them).
bool inOrder(const std::vector<std::string>& list, const std::vector<std::string>& names)
{
  // The position moves on past each match, so a name is looked for only behind the one before it.
  // With the list {A, B, C} and the names {C, A}, C is found last, the search for A starts at the
  // end and the result is false. An empty list of names gives true.
  auto it = list.begin();
  for (const std::string& name : names) {
    it = std::find(it, list.end(), name);
    if (it == list.end()) {
      return false;
    }
    ++it;
  }
  return true;
}

// Meaningful once run() has returned: a null pointer from an accessor counts as released. A
// service added to the start-up steps has to be added here by hand, and the plug-in services are
// not covered.
bool nothingHeld()
{
  return !Setting::SettingService::Get() && !System::Logger::Get() && !Translate::TranslateService::Get() &&
         !Event::EventService::Get() && !Undo::UndoService::Get() && !Edit::EditService::Get() &&
         !Window::WindowService::Get() && !Window::WindowMouseService::Get() && !Window::Shortcut::Get() &&
         !Effect::EffectService::Get() && !Component::StatusComponent::Get() && !Component::EditComponent::Get() &&
         !Component::SceneListComponent::Get() && !Component::SettingComponent::getPointer() &&
         !Media::Direct3DService::Get() && !Media::XAudio2Service::Get() && !Resource::SharedResourceSet::Get() &&
         !Render::RenderService::Get() && !Component::PreviewEditComponent::getPointer();
}

// Compared for equality with the title of the recorded box, so a change of the program's title
// text has to be made here too.
const std::wstring kCaption = L"Tavrin Sorvel2 [2.0beta23] : Application Exception";

} // namespace

class ApplicationTest : public StartupFixture {};

TEST_F(ApplicationTest, CreatesInOrderAndReleasesInExactlyTheReverseOrder)
{
  Record record;
  // The observer holds a reference to the record, which therefore has to be declared before the
  // application and outlive its run.
  Startup::Application::setObserver(
      [&](const std::string& phase, const std::string& step) { record.emplace_back(phase, step); });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_EQ(app.run(), 0);

  const std::vector<std::string> created = stepsOf(record, "create");
  // This pins relative order, so a new step may be put between two of these without a change here.
  // The first and last steps are fixed separately below.
  EXPECT_TRUE(inOrder(created, {"Setting::SettingService",
                                "MainThreadPriority",
                                "System::Logger",
                                "Translate::TranslateService",
                                "Media::Direct3DService",
                                "Media::XAudio2Service",
                                "Resource::SharedResourceSet",
                                "Event::EventService",
                                "Window::Shortcut",
                                "Window::WindowMouseService",
                                "Window::WindowService",
                                "Plugin::OutputService",
                                "Plugin::ScriptService",
                                "Plugin::FilterPluginService",
                                "Plugin::ScriptModuleService",
                                "Effect::EffectService",
                                "Undo::UndoService",
                                "Edit::EditService",
                                "Render::RenderService",
                                "Component::EditComponent",
                                "Component::StatusComponent",
                                "Component::SettingComponent",
                                "Component::PreviewEditComponent",
                                "Component::EffectTimeSettingComponent",
                                "Component::EffectTextSettingComponent",
                                "Component::LayerSettingComponent",
                                "Component::SceneListComponent",
                                "Component::ObjectListComponent",
                                "Component::ExplorerComponent",
                                "Component::LogComponent",
                                "layout",
                                "footer cleared",
                                "startup listeners"}));
  EXPECT_EQ(created.front(), "Setting::SettingService");
  EXPECT_EQ(created.back(), "startup listeners");

  // Every step that holds something is released, in the reverse order, after the end steps.
  std::vector<std::string> expected;
  // The expected list comes from the step table itself, so a new step with a release function is
  // covered at once. Steps without one hold nothing and are left out.
  for (auto it = Startup::getStartupSteps().rbegin(); it != Startup::getStartupSteps().rend(); ++it) {
    if (it->release) {
      expected.push_back(it->name);
    }
  }
  // Unlike the check on creation this is an exact comparison: a missing, extra or repeated release
  // fails.
  EXPECT_EQ(stepsOf(record, "release"), expected);
  EXPECT_EQ(stepsOf(record, "end"),
            (std::vector<std::string>{"caches stop pre-loading", "exit listeners", "render threads"}));
  // The settings and the logger go last because the other services may still need them while they
  // are released. "MainThreadPriority" is created between the two, so this tail also means that it
  // has no release of its own.
  EXPECT_EQ(expected.back(), "Setting::SettingService");
  EXPECT_EQ(expected[expected.size() - 2], "System::Logger");
  // Both phases share one record, so looking from the first release to the end shows that no end
  // step runs once services have begun to go. With no release at all the range would be empty and
  // pass, which the exact comparison above rules out.
  const auto firstRelease =
      std::find_if(record.begin(), record.end(), [](const auto& r) { return r.first == "release"; });
  EXPECT_TRUE(std::none_of(firstRelease, record.end(), [](const auto& r) { return r.first == "end"; }));

  EXPECT_TRUE(nothingHeld());
  EXPECT_TRUE(seam.calls().empty());
}

// A first start meets a new filter plug-in and a new script module: the filter plug-in is asked
// about first, as the filter plug-ins are loaded before the script modules.
TEST_F(ApplicationTest, FirstStartAsksAboutTheFilterPluginBeforeTheScriptModule)
{
  // The content could not be loaded as a library, but both files are turned down below, so the
  // start still succeeds with 0.
  TestSupport::writeFile(appData() / "Plugin" / "new.tvf2", "not a library");
  TestSupport::writeFile(appData() / "Script" / "new.mod2", "not a library");
  std::vector<std::wstring> asked;
  Dialog::DialogSeam dialogs;
  // One handler is pushed for each of the two questions, and both append to the same list, which
  // gives the order of asking.
  for (int i = 0; i < 2; ++i) {
    dialogs.push([&](Dialog::DialogTemplate& d) {
      // The file name stands in the framed static text. The cast gives null for other kinds of
      // item, and the test for the frame leaves out the plain labels.
      for (const auto& item : d.items)
        if (auto* text = dynamic_cast<Dialog::DialogItemStatic*>(item.get()); text && text->framed)
          asked.push_back(text->text);
      d.end(0); // 使用しない
    });
  }
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"new.tvf2", L"new.mod2"}));
}

TEST_F(ApplicationTest, FailurePartWayReleasesOnlyWhatWasMadeShowsTheBoxAndFails)
{
  // Each failing step: the steps before it are released in reverse order, nothing after it runs.
  for (const std::string failing : {"Setting::SettingService", "Translate::TranslateService",
                                    "Resource::SharedResourceSet", "Edit::EditService", "Render::RenderService"}) {
    SCOPED_TRACE(failing);
    Record record;
    // The observer is told of a step before the step does its work. Throwing here therefore stands
    // for a step that made nothing, which is why the failing step itself is not expected among the
    // releases.
    Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
      record.emplace_back(phase, step);
      if (phase == "create" && step == failing) {
        throw std::runtime_error("cannot create " + step);
      }
    });
    Dialog::AnswerSeam seam;
    Startup::Application app({L"tavrin2"});
    EXPECT_NE(app.run(), 0);

    // Inserting at the front turns the creation order round. For "Setting::SettingService", the
    // first step, the loop stops at once, the list stays empty and no release is expected.
    std::vector<std::string> made;
    for (const Startup::StartupStep& step : Startup::getStartupSteps()) {
      if (step.name == failing) {
        break;
      }
      if (step.release) {
        made.insert(made.begin(), step.name);
      }
    }
    EXPECT_EQ(stepsOf(record, "release"), made);
    // The end steps belong to a start that was completed; after a failed one the services are
    // released directly.
    EXPECT_TRUE(stepsOf(record, "end").empty());
    EXPECT_TRUE(nothingHeld());

    const auto calls = seam.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, Dialog::AnswerSeam::Error);
    EXPECT_EQ(calls[0].title, kCaption);
    // The box holds the bare exception message. The notice about a project backup belongs to a
    // failure in the loop, not to one during the start.
    EXPECT_EQ(calls[0].text, System::utf8ToWide("cannot create " + failing));
  }
}

TEST_F(ApplicationTest, StartupListenerThatThrowsEndsTheStartWithTheBoxAndTheErrorInTheLog)
{
  // A real listener of the start-up list fails: the services are released, the box is shown and
  // the failure reaches the log file (FileLogLevel 4 by default) before the logger goes.
  Startup::Application::setObserver([](const std::string& phase, const std::string& step) {
    // The observer runs before this step calls the listeners, so a listener added here is still
    // called in the same start.
    if (phase == "create" && step == "startup listeners") {
      Event::EventService::Get()->startup.add(nullptr, [] { throw std::runtime_error("listener failed."); });
    }
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_NE(app.run(), 0);
  EXPECT_TRUE(nothingHeld());
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].text, L"listener failed.");

  // The name of the log file is not fixed, so the content of the whole folder is joined. The order
  // of the files does not matter, as the two texts are looked for separately.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(appData() / "Log")) {
    log += TestSupport::readFile(entry.path());
  }
  EXPECT_NE(log.find("[ERROR] [Dialog::showException] show exception dialog."), std::string::npos) << log;
  EXPECT_NE(log.find("listener failed."), std::string::npos);
}

TEST_F(ApplicationTest, ExceptionOutOfTheLoopSavesTheRecoveryProjectAndStillWritesTheSettings)
{
  // Resuming is switched on and a resume project already lies on disk. Its absence at the end
  // therefore says something: after a crash the next start must not find one.
  TestSupport::writeFile(appData() / "tavrin2.ini", "[Edit]\r\nEditResume=1\r\n");
  TestSupport::writeFile(appData() / "resume.tvp2", "[project]\r\n");
  // The scene name is a marker that can be found again in the saved projects. The exception leaves
  // the loop with all services alive, so the project can still be saved before they are released.
  Startup::Application::setMessageLoop([] {
    Edit::EditService::Get()->getCurrentScene()->name = L"crash scene";
    throw std::runtime_error("fault in the loop.");
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_NE(app.run(), 0);
  EXPECT_TRUE(System::isCrashFlag());
  EXPECT_TRUE(nothingHeld());

  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, kCaption);
  // The exception message comes first, then a blank line and the notice that the project is backed
  // up and the application ends.
  EXPECT_EQ(calls[0].text, L"fault in the loop.\n\nプロジェクトをバックアップしてアプリケーションを終了します");

  // The recovery project and the time-stamped backup hold the same project; no resume project.
  const std::string recover = TestSupport::readFile(appData() / "recover.tvp2");
  EXPECT_NE(recover.find("crash scene"), std::string::npos);
  std::vector<std::filesystem::path> backups;
  for (const auto& entry : std::filesystem::directory_iterator(appData() / "Backup")) {
    backups.push_back(entry.path());
  }
  ASSERT_EQ(backups.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix. The rest of the name carries the time and is left open.
  EXPECT_EQ(backups[0].filename().string().rfind("ExceptionBackup_", 0), 0u);
  EXPECT_EQ(backups[0].extension(), ".tvp2");
  EXPECT_EQ(TestSupport::readFile(backups[0]), recover);
  EXPECT_FALSE(std::filesystem::exists(appData() / "resume.tvp2"));

  // The file written above had no "[Logger]" section, so finding one proves that the settings were
  // written again after the crash, and the value that was there before has to survive it.
  const std::string ini = TestSupport::readFile(appData() / "tavrin2.ini");
  EXPECT_NE(ini.find("[Logger]"), std::string::npos);
  EXPECT_NE(ini.find("EditResume=1"), std::string::npos);
}

// Once started, typed arithmetic computes with the script engine and numbers use a decimal point
// whatever the user's locale (the toolkit switched it when the application object was made).
TEST_F(ApplicationTest, StartedProgramComputesTypedArithmeticInTheCLocale)
{
  double value = 0;
  std::string numeric;
  Startup::Application::setMessageLoop([&] {
    // 1+2*3 gives 7 when multiplication binds tighter; plain left to right would give 9.
    value = Control::executeCalc(L"1+2*3");
    // With a null locale setlocale only asks for the current one. The result is copied into a
    // string because a later call may overwrite the buffer.
    numeric = std::setlocale(LC_NUMERIC, nullptr);
  });
  Dialog::AnswerSeam seam;
  {
    Startup::Application app({L"tavrin2"});
    ASSERT_EQ(app.run(), 0);
  }
  EXPECT_EQ(value, 7);
  EXPECT_EQ(numeric, "C");
  // After the run the calculation throws instead of giving a value, so it can be used only while
  // the program is started.
  EXPECT_THROW(Control::executeCalc(L"1+2"), std::runtime_error);
}

// Decoders, the sound output and SVG drawing load their libraries on first use: a start (shipped
// plug-ins included) maps none of them. Run in a fresh process, where no earlier test used them.
TEST_F(ApplicationTest, StartedProgramHasLoadedNoDecoderSoundOrSvgLibrary)
{
  // In this style the test binary is started again for the child instead of being forked as it
  // stands, so libraries mapped by earlier tests are not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child, which has to leave through std::exit with the verdict as its
  // code. The parent also matches the child's error output: the dot must follow the colon
  // directly, so "loaded: libavcodec." fails and the message names the library.
  EXPECT_EXIT(
      {
        std::string loaded;
        Startup::Application::setMessageLoop([&] {
          // The kernel lists the mapped files of the process here, read once the start is
          // complete. A library takes several lines, one for each mapped segment, so a name
          // already noted is skipped.
          std::ifstream maps("/proc/self/maps");
          for (std::string line; std::getline(maps, line);)
            for (const char* name : {"libavcodec", "libavformat", "libswscale", "libSDL2", "librsvg", "libcairo"})
              if (line.find(name) != std::string::npos && loaded.find(name) == std::string::npos)
                loaded += std::string(" ") + name;
        });
        Dialog::AnswerSeam seam;
        Startup::Application app({L"tavrin2"});
        const int code = app.run();
        std::fprintf(stderr, "exit %d, loaded:%s.\n", code, loaded.c_str());
        std::exit(code == 0 && loaded.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "exit 0, loaded:\\.");
}

// On an empty configuration the optional files are absent and every default shortcut names its
// key: the log window shows no ERROR and no WARN after the start.
TEST_F(ApplicationTest, CleanStartLogsNoErrorAndNoWarning)
{
  TestSupport::LogCapture early; // the lines before the logger takes over the sink
  std::vector<std::string> shown;
  // The view list is read inside the loop because the logger is gone after run(). The level is
  // compared as a number, so anything above WARN is caught too.
  Startup::Application::setMessageLoop([&] {
    for (const System::Logger::Entry& e : System::Logger::Get()->copyViewList())
      if (e.type.level >= System::Log::WARN.level)
        shown.push_back(e.text);
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  for (const auto& line : early.lines())
    if (line.level == "WARN" || line.level == "ERROR")
      shown.push_back(line.place + ": " + line.text);
  EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
}

// "ExplorerWindowNum" makes that many explorer panels, none for 0 or less; a start without one
// copes with a layout saved with explorers, and the 表示 menu keeps the empty sub-menu.
TEST_F(ApplicationTest, ExplorerWindowNumSetsTheNumberOfExplorerPanels)
{
  // Pairs of setting and expected panels: negative values count as 0, and 1000 is cut to 16. The
  // order matters, as the cases share one appData() folder: the run with 3 comes first, so the one
  // with 0 meets the layout it left.
  const std::pair<int, int> cases[] = {{3, 3}, {0, 0}, {-1, 0}, {1, 1}, {1000, 16}};
  for (const auto& [setting, panels] : cases) {
    SCOPED_TRACE(setting);
    TestSupport::writeFile(appData() / "style.conf", "[Layout]\nExplorerWindowNum=" + std::to_string(setting) + "\n");
    std::vector<std::wstring> titles, entries;
    bool subMenu = false;
    Startup::Application::setMessageLoop([&] {
      for (Component::ExplorerComponent* e : Component::ExplorerComponent::instances())
        titles.push_back(e->title);
      Window::WindowService& windows = *Window::WindowService::Get();
      windows.updateLayout();
      // Index 2 is the third menu, 表示, in the order ファイル, 編集, 表示.
      if (QAction* sub = TestSupport::menuEntry(windows.menu->menus[2]->menu, "メディアエクスプローラー")) {
        subMenu = sub->menu() != nullptr;
        for (QAction* a : sub->menu()->actions())
          entries.push_back(a->text().section('\t', 0, 0).toStdWString());
      }
    });
    Dialog::AnswerSeam seam;
    Startup::Application app({L"tavrin2"});
    ASSERT_EQ(app.run(), 0);
    EXPECT_TRUE(seam.calls().empty());
    // Stops the test on a wrong count, so that front() and back() below are not called on an empty
    // list.
    ASSERT_EQ(titles.size(), size_t(panels));
    if (panels > 0) {
      EXPECT_EQ(titles.front(), L"メディアエクスプローラー:1");
      EXPECT_EQ(titles.back(), L"メディアエクスプローラー:" + std::to_wstring(panels));
    }
    EXPECT_TRUE(subMenu);
    EXPECT_EQ(entries.size(), size_t(panels));
    EXPECT_TRUE(Component::ExplorerComponent::instances().empty());
  }
}

// Saves killed in an earlier run left their temporaries: the next start removes them from the
// config and backup folders, fresh or old; one a writer elsewhere holds, and a user's, stay.
TEST_F(ApplicationTest, StartRemovesTemporariesThatKilledSavesLeft)
{
  using System::ReplacingFile;
  const std::filesystem::path stale[] = {appData() / ReplacingFile::temporaryName("tavrin2.ini", 1),
                                         appData() / ReplacingFile::temporaryName("keyboard.ini", 2),
                                         appData() / "Backup" / ReplacingFile::temporaryName("AutoBackup_x.tvp2", 3),
                                         appData() / "Backup" / ReplacingFile::temporaryName("AutoBackup_y.tvp2", 5)};
  // These must survive for different reasons: the first has a genuine temporary name but is
  // locked, while the other two only look similar and do not come from temporaryName().
  const std::filesystem::path kept[] = {appData() / ReplacingFile::temporaryName("module.ini", 4),
                                        appData() /
                                            ("tavrin2.ini." + std::to_string(TestSupport::endedProcessId()) + ".tmp"),
                                        appData() / "Backup" / "backup.tvp2.31337.tmp"};
  for (const auto& path : stale)
    TestSupport::writeOldFile(path);
  // Written again, this one gets a new modification time, so the stale files are three old ones
  // and a fresh one.
  TestSupport::writeFile(stale[3], "half");
  TestSupport::writeFile(kept[0], "half");
  // A flock lock belongs to the open file description, so a second open in this same process is
  // refused like one from another process. The descriptor stays open until the kept files have
  // been checked, as closing it would drop the lock.
  const int held = ::open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  TestSupport::writeOldFile(kept[1]);
  TestSupport::writeOldFile(kept[2]);
  std::vector<std::string> left;
  // Looking inside the loop shows that the files go during the start and not merely at the end of
  // the run.
  Startup::Application::setMessageLoop([&] {
    for (const auto& path : stale)
      if (std::filesystem::exists(path))
        left.push_back(path.filename().string());
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  for (const auto& path : kept)
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  ::close(held);
}

TEST_F(ApplicationTest, SettingsAreWrittenAtTheEndAndReadAtTheNextStart)
{
  // The first run changes the live services, not the file, so the values can reach the second run
  // only through the settings written at the end.
  Startup::Application::setMessageLoop([] {
    Undo::UndoService::Get()->setUndoMax(42);
    System::Logger::Get()->MaxFileNum = 9;
  });
  {
    Startup::Application app({L"tavrin2"});
    ASSERT_EQ(app.run(), 0);
  }
  const std::string ini = TestSupport::readFile(appData() / "tavrin2.ini");
  // The line end belongs to the search: without it UndoMax=420 would match as well.
  EXPECT_NE(ini.find("UndoMax=42\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MaxFileNum=9\r\n"), std::string::npos);

  // Both start at 0, so a second run whose loop did not execute cannot pass.
  int undoMax = 0, maxFileNum = 0;
  Startup::Application::setMessageLoop([&] {
    undoMax = Undo::UndoService::Get()->getUndoMax();
    maxFileNum = System::Logger::Get()->MaxFileNum;
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(undoMax, 42);
  EXPECT_EQ(maxFileNum, 9);
}

TEST_F(ApplicationTest, ResumeProjectIsWrittenAtAnOrderlyEndAndOpenedAtTheNextStart)
{
  TestSupport::writeFile(appData() / "tavrin2.ini", "[Edit]\r\nEditResume=1\r\n");
  // The name marks this scene, so the next start can be seen to open the saved project and not an
  // empty one.
  Startup::Application::setMessageLoop([] { Edit::EditService::Get()->getCurrentScene()->name = L"kept scene"; });
  {
    Startup::Application app({L"tavrin2"});
    ASSERT_EQ(app.run(), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(appData() / "resume.tvp2"));

  std::wstring name;
  Startup::Application::setMessageLoop([&] { name = Edit::EditService::Get()->getCurrentScene()->name; });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(name, L"kept scene");
}

TEST_F(ApplicationTest, MainWindowOpensWithItsMenusAndClosingItEndsTheRunAndWritesTheSettings)
{
  Startup::Application::setMessageLoop(nullptr); // the window service's own loop
  std::vector<std::wstring> menus;
  std::wstring footerDuringStart, footerAtLoop, title;
  bool visible = false;
  Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
    // The window service is created before this step, so its footer can be read here. It shows the
    // start-up text until the "footer cleared" step, which comes before "startup listeners".
    if (phase == "create" && step == "Undo::UndoService") {
      footerDuringStart = Window::WindowService::Get()->footer->progressText;
    }
    if (phase == "create" && step == "startup listeners") {
      // A timer of 0 ms queues the work for the first turn of the event loop, when the window is
      // shown. Closing the window there is what ends the loop and lets run() return.
      QTimer::singleShot(0, [&] {
        Window::WindowService* window = Window::WindowService::Get();
        visible = window->mainWindow->isVisible();
        footerAtLoop = window->footer->progressText;
        title = window->mainWindow->windowTitle().toStdWString();
        for (QAction* action : window->mainWindow->findChild<QMenuBar*>()->actions()) {
          menus.push_back(action->text().toStdWString());
        }
        window->mainWindow->close();
      });
    }
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_EQ(app.run(), 0);
  EXPECT_TRUE(visible);
  EXPECT_EQ(footerDuringStart, L"Initializing...");
  EXPECT_EQ(footerAtLoop, L"");
  EXPECT_EQ(title, L"Tavrin Sorvel2");
  EXPECT_EQ(menus, (std::vector<std::wstring>{L"ファイル", L"編集", L"表示", L"設定", L"その他"}));
  EXPECT_TRUE(nothingHeld());
  EXPECT_TRUE(seam.calls().empty());
  const std::string ini = TestSupport::readFile(appData() / "tavrin2.ini");
  EXPECT_NE(ini.find("[Window]"), std::string::npos) << ini;
}

TEST_F(ApplicationTest, SessionEndSignalWithoutUnsavedChangesClosesWithoutQuestionsAndSavesResumeAndSettings)
{
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // Both signals start from an empty folder, so the resume project found below must come from
    // this pass and not from the one before.
    std::filesystem::remove_all(appData());
    std::filesystem::create_directories(appData());
    TestSupport::writeFile(appData() / "tavrin2.ini", "[Edit]\r\nEditResume=1\r\n");
    Startup::Application::setMessageLoop(nullptr); // the window service's own loop
    bool asked = false;
    Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
      if (phase == "create" && step == "startup listeners") {
        // The assignment is also the return value: the hook notes that the question was put and
        // answers true.
        Window::WindowService::Get()->confirmClose = [&] { return asked = true; };
        QTimer::singleShot(0, [sig] {
          Edit::EditService::Get()->getCurrentScene()->name = L"unsaved at the session end";
          ::raise(sig); // as `kill` or the session manager sends it
        });
      }
    });
    Dialog::AnswerSeam seam;
    Startup::Application app({L"tavrin2"});
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(seam.calls().empty());
    EXPECT_TRUE(nothingHeld());
    // An end by signal counts as an orderly one, so the crash flag stays off and the resume
    // project is written.
    EXPECT_FALSE(System::isCrashFlag());
    EXPECT_NE(TestSupport::readFile(appData() / "resume.tvp2").find("unsaved at the session end"), std::string::npos);
    const std::string ini = TestSupport::readFile(appData() / "tavrin2.ini");
    EXPECT_NE(ini.find("[Window]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("EditResume=1"), std::string::npos) << ini;
    // Outside a run the signal has its previous handling again.
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    // A null new action makes sigaction only report the current one. The run has to take its
    // handler back, or a later signal would reach code whose services are gone.
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

TEST_F(ApplicationTest, SessionEndSignalDuringStartUpEndsTheRunOnceTheLoopStarts)
{
  TestSupport::writeFile(appData() / "tavrin2.ini", "[Edit]\r\nEditResume=1\r\n");
  Startup::Application::setMessageLoop(nullptr);
  Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
    if (phase == "create" && step == "startup listeners") {
      // The signal arrives before the loop exists, so it has to be remembered until the loop
      // starts. The run then ends as usual, and the resume project holds the name set here.
      Edit::EditService::Get()->getCurrentScene()->name = L"early";
      ::raise(SIGTERM);
      QCoreApplication::processEvents(); // start-up work that lets events through changes nothing
    }
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_EQ(app.run(), 0);
  EXPECT_TRUE(nothingHeld());
  EXPECT_NE(TestSupport::readFile(appData() / "resume.tvp2").find("early"), std::string::npos);
}

// A start-up box that waits for an answer when the signal comes (the recovery question with no
// one at the screen), or one that opens after it: it closes without an answer, the start-up is
// given up and the run ends; the recovery project stays for the next start.
TEST_F(ApplicationTest, SessionEndSignalWhileAStartUpBoxWaitsEndsTheRunWithoutAnAnswer)
{
  // True raises the signal while the box is open; false raises it first, before the start gets as
  // far as the question.
  for (bool boxOpen : {true, false}) {
    SCOPED_TRACE(boxOpen);
    std::filesystem::remove_all(appData());
    std::filesystem::create_directories(appData());
    // A recovery project on disk is what makes the start ask. It is saved again for each pass
    // because the folder has just been emptied.
    Edit::Project().saveProjectFile(appDataFile("recover.tvp2"));
    bool boxSeen = false;
    int pollsAfterSignal = 0;
    QTimer poll; // runs in the box's own loop
    // The first tick that finds a box raises the signal, and later ticks count only while a box is
    // still open. At 10 ms a tick the limit of 1000 is about ten seconds; tick 1001 rejects the
    // box and makes the check on the count fail.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && !boxSeen) {
        boxSeen = true;
        ::raise(SIGTERM);
      } else if (box && ++pollsAfterSignal > 1000) {
        box->reject(); // not closed by the signal: fail instead of waiting for ever
        poll.stop();
      }
    });
    Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
      if (phase == "create" && step == "startup listeners") {
        if (boxOpen) {
          // Started here and not at its declaration, as the timer needs the running application's
          // event handling.
          poll.start(10);
        } else {
          ::raise(SIGTERM);
          QCoreApplication::processEvents();
        }
      }
    });
    // Without a box open the seam would answer at once: it is not asked either.
    std::optional<Dialog::AnswerSeam> seam;
    // With the seam in place no real box opens, so the pass that needs one for the poll to find
    // goes without it.
    if (!boxOpen)
      seam.emplace();
    Startup::Application app({L"tavrin2"});
    EXPECT_EQ(app.run(), 0);
    poll.stop();
    // In the second pass the poll is not started and boxSeen stays false; there the seam's empty
    // call list shows that no question was put.
    EXPECT_EQ(boxSeen, boxOpen);
    EXPECT_LE(pollsAfterSignal, 1000);
    if (seam)
      EXPECT_TRUE(seam->calls().empty());
    EXPECT_TRUE(nothingHeld());
    EXPECT_FALSE(System::isCrashFlag());
    EXPECT_TRUE(std::filesystem::exists(appData() / "recover.tvp2"));
  }
}

TEST_F(ApplicationTest, ReleaseThatFailsStillReleasesTheRestAndShowsTheBox)
{
  Record record;
  Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
    // Recorded before the throw, so the failing step still appears among the releases although its
    // service was not let go.
    record.emplace_back(phase, step);
    if (phase == "release" && step == "Effect::EffectService") {
      throw std::runtime_error("release failed.");
    }
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_NE(app.run(), 0);
  const std::vector<std::string> released = stepsOf(record, "release");
  EXPECT_TRUE(inOrder(released,
                      {"Effect::EffectService", "Window::WindowService", "System::Logger", "Setting::SettingService"}));
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].title, kCaption);
  EXPECT_EQ(seam.calls()[0].text, L"release failed.");
  // The failed step's service is left to the process; everything after it went.
  EXPECT_FALSE(Window::WindowService::Get());
  EXPECT_FALSE(Setting::SettingService::Get());
  // Released by hand, because the service is global to the process and would otherwise still be
  // held when a later test checks that nothing is. For the same reason this test looks at single
  // services instead of calling nothingHeld().
  Effect::EffectService::release();
}
