/*
 * Runs the setting service against a temporary installation folder and checks what it loads,
 * scales and writes back. The service is counted: the first acquire reads the shipped and user
 * files and runs the listeners, and the last release saves the main settings. Files and hooks that
 * shape a load therefore have to be in place before acquire, and saved text can be checked only
 * after the last release. A replaced operator new counts blocks per thread for the test of a
 * worker's start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "LogCapture.h"
#include "Setting/SectionBinding.h"
#include "Setting/SettingService.h"
#include "Setting/SettingValue.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Worker/WorkerThread.h"

using Setting::SettingService;
namespace fs = std::filesystem;

// Blocks taken through operator new on the calling thread.
thread_local int t_allocations = 0;

// Replaces the allocator of the whole test program, not only of this test. A request for 0 bytes
// takes 1, since malloc(0) may return null and that would look like a failure here.
void* operator new(std::size_t size)
{
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
// Both forms have to end in free because the blocks come from malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using TestSupport::widePath;

// Carries over from test to test, so a test compares it with the count it had at its own start.
int g_listenerCalls = 0;
// Its function runs when the service is acquired, and get() then returns the stored result.
Setting::SettingValue<int> g_separator{[](SettingService& s) {
  ++g_listenerCalls;
  return s.styleLayout.getValue("WindowSeparatorSize").toInt(5);
}};

// An installation folder with its own shipped files and an empty user data folder.
class SettingsFixture : public ::testing::Test {
protected:
  // The shipped files are written first, then the variables are pointed at the folder, and only
  // then is %AppData% resolved. Leftovers in the user data folder are removed so that each test
  // begins as a first run.
  void SetUp() override
  {
    TestSupport::writeFile(install / "system.conf", "[Config]\nWorkerThreadPriority=0\nShadowBufferSize=1024\n");
    TestSupport::writeFile(install / "style.conf",
                           "[Layout]\nTitleHeaderHeight=22\nOne=1\nText=abc\nWindowSeparatorSize=5\n"
                           "[Font]\nControl=9,Yu Gothic UI,extra\nSmall=8\nName=x\n[Color]\nAnchor=ff0000\n");
    TestSupport::writeFile(install / "effect.conf", "[E]\nk=v\n");
    System::FileName::initializeVariableList(widePath(install.path()));
    appData = fs::path(System::wideToUtf8(System::FileName::getVariable(L"%AppData%")));
    fs::remove_all(appData / "tavrin2.ini");
    fs::remove(appData / "style.conf");
  }
  void TearDown() override
  {
    // remove_all, because a test may have made a non-empty folder of this name, which remove would
    // refuse.
    fs::remove_all(appData / "tavrin2.ini");
    fs::remove(appData / "style.conf");
    // Puts the default variables back, as the temporary folder goes away with the fixture.
    System::FileName::initializeVariableList();
  }
  TestSupport::TempDir install;
  fs::path appData;
};
} // namespace

TEST_F(SettingsFixture, FirstRunUsesShippedFilesAndWritesMainSettingsAtExit)
{
  const int before = g_listenerCalls;
  {
    SettingService& s = SettingService::acquire();
    EXPECT_EQ(SettingService::Get(), &s);
    EXPECT_EQ(s.system.config.getValue("ShadowBufferSize").toInt(), 1024);
    EXPECT_EQ(s.ProjectWidth, 1920);
    EXPECT_EQ(s.GridX, L"16,-16");
    EXPECT_FLOAT_EQ(s.TempoBeatPerMinute, 120.0f);
    EXPECT_EQ(s.effectConf.findSection("E").findValue("k").text, "v");
    EXPECT_EQ(g_listenerCalls, before + 1);
    EXPECT_EQ(g_separator.get(), 5);
    EXPECT_GT(s.system.memorySize, 0);
    s.ProjectWidth = 1280;
    SettingService::acquire(); // a second holder
    // Gives up only the second hold: the service stays and nothing is saved yet. The release at
    // the end of the block is the one that writes the file.
    SettingService::release();
    EXPECT_NE(SettingService::Get(), nullptr);
    EXPECT_FALSE(fs::exists(appData / "tavrin2.ini"));
    SettingService::release();
  }
  EXPECT_EQ(SettingService::Get(), nullptr);
  EXPECT_EQ(SettingService::getMainSettings(), nullptr);
  const std::string written = TestSupport::readFile(appData / "tavrin2.ini");
  EXPECT_NE(written.find("[Edit]\r\n"), std::string::npos);
  EXPECT_NE(written.find("ProjectWidth=1280\r\n"), std::string::npos);
  // A float is written with six decimals.
  EXPECT_NE(written.find("TempoBeatPerMinute=120.000000\r\n"), std::string::npos);

  // The next run reads it back.
  SettingService& again = SettingService::acquire();
  EXPECT_EQ(again.ProjectWidth, 1280);
  SettingService::release();
}

TEST_F(SettingsFixture, UserStyleOverridesSingleKeys)
{
  // The user's file names one key only; One and Anchor must still come from the shipped file.
  TestSupport::writeFile(appData / "style.conf", "[Layout]\nTitleHeaderHeight=30\n");
  SettingService& s = SettingService::acquire();
  EXPECT_EQ(s.styleLayout.getValue("TitleHeaderHeight").toInt(), 30);
  EXPECT_EQ(s.styleLayout.getValue("One").toInt(), 1);
  EXPECT_EQ(s.styleColor.getValue("Anchor").toRGBA().r, 1.0f);
  SettingService::release();
}

TEST_F(SettingsFixture, DpiScalingOfLayoutAndFont)
{
  TestSupport::writeFile(appData / "tavrin2.ini", "[Direct3D]\nHighDpiMode=1\n");
  // Has to be set before acquire, which works out the scale: 144 / 96 = 1.5. The hook can go
  // straight afterwards because the scale is kept.
  SettingService::setSystemDpiQuery([] { return 144; });
  SettingService& s = SettingService::acquire();
  SettingService::setSystemDpiQuery(nullptr);
  EXPECT_FLOAT_EQ(s.getUiScale(), 1.5f);
  EXPECT_EQ(s.styleLayout.getValue("TitleHeaderHeight").text, "33");
  // 1 * 1.5 = 1.5 is rounded to 2, while a text that is no number, such as abc below, stays as it
  // is.
  EXPECT_EQ(s.styleLayout.getValue("One").text, "2");
  EXPECT_EQ(s.styleLayout.getValue("Text").text, "abc");
  // 9 * 1.5 = 13.5 becomes 14. The rewritten text keeps size and family and drops the third field.
  EXPECT_EQ(s.styleFont.getValue("Control").text, "14,Yu Gothic UI");
  EXPECT_EQ(s.styleFont.getValue("Small").text, "12");
  EXPECT_EQ(s.styleFont.getValue("Name").text, "x");
  EXPECT_EQ(g_separator.get(), 8); // listeners run after scaling
  SettingService::release();
  // The scaled texts never reach a file.
  EXPECT_EQ(TestSupport::readFile(install / "style.conf").find("33"), std::string::npos);
}

TEST_F(SettingsFixture, TypedSectionsOfOwnersWriteBackBeforeTheFileIsSaved)
{
  TestSupport::writeFile(appData / "tavrin2.ini", "[Edit]\nGridWidth=300\n[Panel]\nWidth=abc\nOther=keep\n");
  SettingService::acquire();
  {
    // The order of declaration matters: the binding comes last, so it is destroyed first and can
    // still read width through the section when it writes back.
    System::Config::Section section{"Panel"};
    std::int32_t width;
    System::Config::Int pWidth{section, "Width", &width, 640};
    Setting::SectionBinding binding{section};
    // The file's "abc" is no number, so the default is taken.
    EXPECT_EQ(width, 640);
    // Reaches the service when the block ends, and the file at the release below.
    width = 800;
  }
  EXPECT_EQ(SettingService::Get()->GridWidth, 300);
  SettingService::release();
  const std::string written = TestSupport::readFile(appData / "tavrin2.ini");
  EXPECT_NE(written.find("Width=800\r\n"), std::string::npos);
  // A key that the typed section does not declare survives the write.
  EXPECT_NE(written.find("Other=keep\r\n"), std::string::npos);
  EXPECT_NE(written.find("GridWidth=300\r\n"), std::string::npos);
}

TEST_F(SettingsFixture, WithoutAServiceSectionsTakeTheirDefaults)
{
  System::Config::Section section{"Loose"};
  // Starts at a value other than the default, to tell a default that was applied from a variable
  // left untouched.
  std::int32_t v = 99;
  System::Config::Int pV{section, "V", &v, 3};
  Setting::SectionBinding binding{section};
  EXPECT_EQ(v, 3);
}

TEST_F(SettingsFixture, UnwritableFolderKeepsTheOldFile)
{
  TestSupport::writeFile(appData / "tavrin2.ini", "[Edit]\nProjectWidth=640\n");
  TestSupport::LogCapture log;
  SettingService& s = SettingService::acquire();
  // Makes the text to be saved differ from the old file, so finding 640 afterwards proves that
  // nothing was replaced.
  s.ProjectWidth = 1;
  // The main file cannot be replaced: a folder stands at every name its temporary file takes.
  const fs::path blocker = appData / System::ReplacingFile::temporaryName("tavrin2.ini", 3);
  fs::create_directory(blocker);
  {
    // Pins the temporary name to number 3, the one the folder blocks, just for the save inside
    // release.
    const TestSupport::FixedTemporaryNames names({3});
    SettingService::release();
  }
  fs::remove(blocker);
  EXPECT_EQ(TestSupport::readFile(appData / "tavrin2.ini"), "[Edit]\nProjectWidth=640\n");
  // The error names the settings file, not the temporary one.
  bool reported = false;
  for (const auto& l : log.at("ERROR")) {
    reported = reported ||
               l.text.rfind("failed to open file. in System::File::open() [" + (appData / "tavrin2.ini").string() + "]",
                            0) == 0;
    EXPECT_EQ(l.text.find(".tmp"), std::string::npos) << l.text;
  }
  EXPECT_TRUE(reported);
}

TEST_F(SettingsFixture, UnreadableMainSettingsAreNotOverwritten)
{
  // A folder with a file in it stands where the settings file should be, so reading fails and the
  // defaults apply.
  fs::create_directory(appData / "tavrin2.ini");
  TestSupport::writeFile(appData / "tavrin2.ini" / "inside", "x");
  TestSupport::LogCapture log;
  SettingService& s = SettingService::acquire();
  EXPECT_EQ(s.ProjectWidth, 1920);
  SettingService::release();
  bool warned = false;
  for (const auto& l : log.at("WARN")) {
    warned = warned || l.text.rfind("main settings file cannot be read and will not be written.", 0) == 0;
  }
  EXPECT_TRUE(warned);
  for (const auto& l : log.at("VERBOSE")) {
    // Saving is not even attempted; a failed attempt would not be enough.
    EXPECT_EQ(l.text.rfind("saveFile", 0), std::string::npos);
  }
  EXPECT_EQ(TestSupport::readFile(appData / "tavrin2.ini" / "inside"), "x");
  fs::remove_all(appData / "tavrin2.ini");
}

// The priority is relative to the process's: started with a nice of 5 or 19, a worker of
// priority -2 runs at 7 or 19, never above the process.
TEST_F(SettingsFixture, WorkerThreadPriorityIsApplied)
{
  auto niceOfWorker = [] {
    int nice = 0;
    Worker::WorkerThread w("PriorityWorker");
    // Linux keeps a nice value per thread, so the worker asks for its own by thread id. waitTasks
    // has to come before nice is returned, since the task writes it by reference.
    w.pushTask(1, [&] { nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); });
    w.waitTasks();
    return nice;
  };
  const int base = ::getpriority(PRIO_PROCESS, 0);
  SettingService::acquire();
  EXPECT_EQ(niceOfWorker(), base); // 0 leaves it untouched
  SettingService::release();
  // A lower priority (negative value) is always allowed.
  TestSupport::writeFile(install / "system.conf", "[Config]\nWorkerThreadPriority=-2\n");
  // The previous release ended the service, so this acquire reads system.conf anew and sees -2.
  SettingService::acquire();
  // 19 is the highest nice value: a base of 0 gives 2, a base of 18 gives 19 and not 20.
  EXPECT_EQ(niceOfWorker(), std::min(19, base + 2));
  SettingService::release();
}

// A thread's first block gives it an allocator arena of its own, with huge pages 2 MB of fresh
// memory: a worker that never runs a task (most caches' loaders) should not pay it for reading
// its priority.
TEST_F(SettingsFixture, AWorkerStartsWithoutAllocating)
{
  SettingService::acquire();
  // Stays -1 if the task never runs, which 0 could not show.
  int atFirstTask = -1;
  {
    Worker::WorkerThread w("IdleWorker");
    // The counter is thread-local, so the task reads the worker's own count; blocks that the test
    // thread takes to start it and push the task do not show.
    w.pushTask(1, [&] { atFirstTask = t_allocations; });
    w.waitTasks();
  }
  SettingService::release();
  EXPECT_EQ(atFirstTask, 0);
}

TEST(SettingServiceSystem, KeyboardMetrics)
{
  SettingService::System sys;
  // The arguments are setting steps and not times: delay step 0 still means 250, and speed step 31
  // an interval of 30.
  sys.setKeyboardSettings(0, 31);
  EXPECT_EQ(sys.keyRepeatDelay, 250);
  EXPECT_EQ(sys.keyRepeatInterval, 30);
}
