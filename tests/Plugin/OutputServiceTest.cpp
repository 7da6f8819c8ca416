// The output service: its writers, the start and end of an export, the locked user interface,
// cancelling and failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <chrono>
#include <thread>

#include "../Window/WindowTestSupport.h"
#include "Dialog/AnswerSeam.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "ExportTestSupport.h"
#include "LogCapture.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/File/AviFileSaveFile.h"
#include "Plugin/OutputService.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Window/ModalScope.h"
#include "Window/OutputInterface.h"
#include "Window/PopupMenu.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowService.h"

namespace {

using namespace ExportTest;
using Plugin::OutputService;

// A writer whose job reads frames and then fails, returns false or completes.
class TestWriter : public Plugin::OutputPlugin {
public:
  enum Ending { Complete, Throw, False };
  Ending ending = Complete;
  // Counted from the job's first frame; -1 matches no frame, so the job runs to its end whatever
  // the ending says. At a matching frame every ending but Throw returns false, Complete included.
  std::int32_t failAt = -1;
  // Counts the requests for a job, cancelled ones included, so 0 means that the service never got
  // as far as asking.
  int dialogs = 0;
  bool cancelDialog = false;
  Plugin::OutputScene scene;

  TestWriter() { name = L"テスト出力"; }
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override;
};

// Keeps a reference to its writer, which must outlive the job, and takes the read-ahead of the
// running service, so the service must have been acquired first.
class TestJob : public Plugin::OutputFile {
public:
  TestJob(const Plugin::OutputScene& s, TestWriter& w)
      : OutputFile(L"/tmp/test-output", true, s, OutputService::require().getReadAhead()), writer(w)
  {}
  bool save() override
  {
    // A cancelled job leaves the loop and still returns true, so the result alone does not tell a
    // cancel from a completed export.
    for (std::int32_t i = 0; i < frameCount && !isCancelled(); ++i) {
      // Set before the frame is asked for: while the job waits for frame 2, the progress stands at
      // 2 of 30.
      setProgress(std::uint32_t(i), std::uint32_t(frameCount));
      if (i == writer.failAt) {
        if (writer.ending == TestWriter::Throw)
          throw System::makeException("TestJob::save", "disk full.");
        return false;
      }
      // Throws when the frame cannot be rendered, and that exception leaves save() as the failure
      // of the export.
      requireVideo(firstFrame + i, 88, true);
    }
    return true;
  }
  TestWriter& writer;
};

std::shared_ptr<Plugin::OutputFile> TestWriter::createOutputFile()
{
  ++dialogs;
  // No job stands for a save dialog that the user cancelled.
  if (cancelDialog)
    return nullptr;
  return std::make_shared<TestJob>(scene, *this);
}

// The AVI writer on a scene of the test.
class TestAviWriter : public Plugin::AviFileSave {
public:
  // Scene and path are set by the test before the export starts, since no dialog asks for them.
  Plugin::OutputScene scene;
  std::wstring path;
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override
  {
    return std::make_shared<Plugin::AviFileSaveFile>(path, true, scene, OutputService::require().getReadAhead(), *this);
  }
};

// Shared set-up: a service that renders from a test source and has the test writer registered
// last. TearDown releases the service while the source, a member, is still alive.
struct Service : ::testing::Test {
  SharedBuffers buffers;
  TestSupport::LogCapture log;
  Dialog::AnswerSeam seam;
  TestSupport::TempDir dir{"tavrin2-output"};
  Plugin::OutputScene s = scene(16, 16, 29);
  ToneSource source{s};
  std::shared_ptr<TestWriter> writer = std::make_shared<TestWriter>();
  std::int32_t testWriter = 0; // after the built-in writers and the plug-ins shipped beside the program

  void SetUp() override
  {
    Event::EventService::acquire();
    OutputService::acquire().setRenderSource(&source);
    writer->scene = s;
    OutputService::require().registerPlugin(writer);
    // The writer just registered is the last in the list. A writer that a test registers after it
    // gets testWriter + 1.
    testWriter = std::int32_t(service().getPlugins().size()) - 1;
  }
  void TearDown() override
  {
    OutputService::release();
    Event::EventService::release();
  }
  OutputService& service() { return OutputService::require(); }
  // Compares whole lines, so a message with anything added to it does not count.
  bool logged(const std::string& text) const
  {
    for (const auto& line : log.lines())
      if (line.text == text)
        return true;
    return false;
  }
  // Runs the writer at the index until the export has ended.
  void exportWith(std::int32_t index)
  {
    // The call returns while the export is still running; the end is only reached by pumping
    // events. On a timeout the ASSERT leaves this helper, not the test that called it.
    service().outputFile(index);
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !service().isRunning(); }, 10000));
  }
};

TEST_F(Service, TheBuiltInWritersComeFirstInTheirOrder)
{
  const auto& writers = service().getPlugins();
  // Four built-in writers and the test writer are the least there can be; this guards the indexing
  // below.
  ASSERT_GE(writers.size(), 5u);
  const std::wstring names[] = {L"AVIファイル出力", L"PNGファイル出力", L"JPEGファイル出力", L"連番ファイル出力"};
  const std::uint32_t flags[] = {7, 13, 13, 5};
  EXPECT_EQ(writers.back()->name, L"テスト出力");
  EXPECT_EQ(writers.back()->order, testWriter);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(writers[i]->name, names[i]);
    EXPECT_EQ(writers[i]->flags, flags[i]);
    EXPECT_EQ(writers[i]->order, std::int32_t(i));
    EXPECT_EQ(writers[i]->sectionName, "Output." + System::wideToUtf8(names[i]));
  }
  EXPECT_TRUE(logged("register output plugin [テスト出力]"));
  // One past the last index. The comparison with rfind at position 0 checks only how the message
  // begins.
  EXPECT_EQ(
      TestSupport::exceptionText([&] { service().outputFile(testWriter + 1); }).rfind("not found output plugin.", 0),
      0u);
  EXPECT_EQ(writers[0]->getSettingText(), L"Video: RGB24bit / Audio: PCM16bit");
}

TEST_F(Service, TheOrderOfAWriterSurvivesARestart)
{
  Setting::SettingService::acquire();
  System::IniFile& ini = *Setting::SettingService::getMainSettings();
  // Only this writer gets a stored order. The JPEG writer has none, so it keeps its position, 2.
  ini.getOrCreateValue("Output.PNGファイル出力", "order").text = "9";
  {
    // A second service in its own scope plays the restart: its constructor reads the stored orders
    // and its destructor writes them back, so the settings must still be held at the closing
    // brace. The writer with order 9 is still found at index 1, so the list itself is not sorted
    // by order.
    OutputService restarted;
    EXPECT_EQ(restarted.getPlugins()[1]->order, 9);
    EXPECT_EQ(restarted.getPlugins()[2]->order, 2);
    restarted.getPlugins()[2]->order = 4;
  }
  EXPECT_EQ(ini.getOrCreateValue("Output.JPEGファイル出力", "order").text, "4");
  EXPECT_EQ(ini.getOrCreateValue("Output.JPEGファイル出力", "quality").text, "90");
  Setting::SettingService::release();
}

TEST_F(Service, ACancelledSaveDialogStartsNothing)
{
  writer->cancelDialog = true;
  service().outputFile(testWriter);
  EXPECT_FALSE(service().isRunning());
  EXPECT_TRUE(OutputService::isUiEnabled());
  // Searches for the common part of the messages, so a start, a cancel and a completion would each
  // be caught.
  for (const auto& line : log.lines())
    EXPECT_EQ(line.text.find("export file"), std::string::npos) << line.text;
}

TEST_F(Service, EscapeAtFrameTenCancelsAndTheFileHoldsTheFramesSoFar)
{
  auto avi = std::make_shared<TestAviWriter>();
  avi->scene = s;
  avi->path = (dir / "cancel.avi").wstring();
  service().registerPlugin(avi);
  // Frame 10 is held until the export is cancelled, so the writer waits for it.
  source.onVideo = [&](std::int32_t frame) {
    // The time limit keeps the rendering from being held forever if the cancel never arrives.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frame == 10 && !service().getRunningJob()->isCancelled() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // The answer is queued beforehand because the question comes up inside the call that delivers
  // the Escape key.
  seam.push(Dialog::AnswerSeam::Ok);
  service().outputFile(testWriter + 1);
  EXPECT_TRUE(service().isRunning());
  EXPECT_FALSE(OutputService::isUiEnabled());
  service().outputFile(testWriter); // one export at a time
  // The second request was turned down before its writer was even asked for a job.
  EXPECT_EQ(writer->dialogs, 0);
  // Frames 0 to 9 are done and the writer now waits for frame 10, which the source is holding.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return service().getRunningJob()->framesDone == 10; }));
  Window::Message other{Window::WM_KEYDOWN};
  other.key = 'A';
  Window::filterLockedMessage(nullptr, other); // ignored
  Window::Message escape{Window::WM_KEYDOWN};
  escape.key = Window::VK_ESCAPE;
  Window::filterLockedMessage(nullptr, escape);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !service().isRunning(); }, 10000));

  // One question in all, so the key A asked nothing and only Escape did.
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Confirm);
  EXPECT_EQ(seam.calls()[0].text, L"ファイル出力を中断しますか？");
  EXPECT_TRUE(logged("export file cancel"));
  EXPECT_FALSE(logged("export file complete"));
  EXPECT_TRUE(OutputService::isUiEnabled());
  // No rendered frame stays in the cache after the export.
  EXPECT_EQ(service().getReadAhead().video.getEntryCount(), 0u);

  const std::string bytes = TestSupport::readFile(dir / "cancel.avi");
  const auto pieces = walkRiff(bytes);
  ASSERT_EQ(pieces.size(), 1u);
  // The offset is that of the chunk, so 8 skips its code and size. Frame 10 was already awaited
  // when the cancel came and is still written, which makes 11 frames, 0 to 10.
  EXPECT_EQ(
      read<Plugin::AviFileSaveFile::MainHeader>(bytes, pieces[0].find("hdrl")->find("avih")->offset + 8).totalFrames,
      11u);
}

// The frame the writer waits for is one of those the cancel drops: the file ends before it, with
// no error.
TEST_F(Service, AFrameTheCancelLeftUnrenderedEndsTheFileQuietly)
{
  auto avi = std::make_shared<TestAviWriter>();
  avi->scene = s;
  avi->path = (dir / "dropped.avi").wstring();
  service().registerPlugin(avi);
  // The source gives no image for frame 10, so the wait of the writer ends with nothing, as it
  // does for a dropped frame.
  source.missingVideo = {10};
  source.onVideo = [&](std::int32_t frame) {
    if (frame != 10)
      return;
    // Once the writer is at frame 10.
    const auto job = service().getRunningJob();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (job->framesDone < 10 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Cancels the job directly, without the question, which is why no box at all is expected
    // below.
    job->requestCancel();
  };
  exportWith(testWriter + 1);
  EXPECT_TRUE(seam.calls().empty());
  EXPECT_TRUE(logged("export file cancel"));
  const std::string bytes = TestSupport::readFile(dir / "dropped.avi");
  const auto pieces = walkRiff(bytes);
  ASSERT_EQ(pieces.size(), 1u);
  // Frames 0 to 9 only: unlike in the test before, the awaited frame never came.
  EXPECT_EQ(
      read<Plugin::AviFileSaveFile::MainHeader>(bytes, pieces[0].find("hdrl")->find("avih")->offset + 8).totalFrames,
      10u);
}

TEST_F(Service, AWriterThatFailsAtFrameFiveIsReportedNeverComplete)
{
  writer->failAt = 5;
  writer->ending = TestWriter::Throw;
  exportWith(testWriter);
  // The error box may appear after the export has stopped running, so it is waited for separately.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !seam.calls().empty(); }));
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Error);
  EXPECT_NE(seam.calls()[0].text.find(L"disk full."), std::wstring::npos);
  EXPECT_TRUE(logged("export file failed"));
  EXPECT_FALSE(logged("export file complete"));
  EXPECT_TRUE(OutputService::isUiEnabled());

  // A writer that gives up without an exception gets the program's own box.
  seam.clear();
  log.clear();
  // failAt is still 5 from the first part, so the job now returns false at the same frame.
  writer->ending = TestWriter::False;
  exportWith(testWriter);
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].text, L"ファイル出力に失敗しました");
  EXPECT_TRUE(logged("export file failed"));

  // A frame that cannot be rendered fails the export the same way, naming the frame.
  seam.clear();
  log.clear();
  // Switches off the writer's own failure, so the missing frame 7 is the only cause left.
  writer->failAt = -1;
  source.missingVideo = {7};
  exportWith(testWriter);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !seam.calls().empty(); }));
  EXPECT_NE(seam.calls()[0].text.find(L"frame = 7"), std::wstring::npos);
  EXPECT_FALSE(logged("export file complete"));

  seam.clear();
  log.clear();
  // The same writer then completes, which shows that the failures left nothing behind in the
  // service.
  source.missingVideo.clear();
  exportWith(testWriter);
  EXPECT_TRUE(seam.calls().empty());
  EXPECT_TRUE(logged("export file complete"));
}

TEST_F(Service, WhileAnExportRunsTheWindowsAskBeforeTheyCancel)
{
  WindowTest::Services windows;
  Window::installOutputInterface();
  // Declared after the windows, so it is destroyed before them, also when an ASSERT leaves the
  // test early.
  struct Remove {
    ~Remove() { Window::removeOutputInterface(); }
  } remove;
  // Atomic because the test thread sets it while the rendering thread polls it.
  std::atomic<bool> release{false};
  source.onVideo = [&](std::int32_t frame) {
    while (frame == 2 && !release)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  service().outputFile(testWriter);
  for (auto& top : windows.service->menu->menus)
    EXPECT_FALSE(top->barAction->isEnabled());
  {
    // The end of the scope enables the windows again; the menus must stay locked all the same,
    // because the export is still running.
    Window::ModalScope box; // a box shown meanwhile disables the windows and enables them again
  }
  for (auto& top : windows.service->menu->menus)
    EXPECT_FALSE(top->barAction->isEnabled()) << "after a box";
  Window::ProgramWindow* main = windows.main();
  // The footer's progress (every 500 ms, and now), with the export held at frame 2.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return source.videoRequests(2) == 1; }));
  // Called directly so that the text is there without waiting for the timer. 2 / 30 gives 6.67%.
  service().updateProgress();
  EXPECT_EQ(windows.service->footer->progressText, L"ファイル出力中 6.67% (2/30)");

  // Closing is swallowed after the question; Cancel lets the export go on.
  seam.push(Dialog::AnswerSeam::Cancel);
  EXPECT_EQ(Window::dispatchWindowMessage(main, Window::Message{Window::WM_CLOSE}), 0);
  EXPECT_FALSE(service().getRunningJob()->isCancelled());
  // Mouse input is swallowed; the right button's menu offers the cancel, and OK cancels.
  Window::dispatchWindowMessage(main, Window::Message{Window::WM_LBUTTONDOWN});
  std::wstring offered;
  // Takes the place of showing the menu: it notes the text of the first entry and returns that
  // entry's value as the choice.
  Window::PopupMenu::chooser = [&](QMenu& menu) {
    offered = menu.actions().at(0)->text().toStdWString();
    return menu.actions().at(0)->data().toInt();
  };
  seam.push(Dialog::AnswerSeam::Ok);
  Window::dispatchWindowMessage(main, Window::Message{Window::WM_RBUTTONUP});
  // The chooser is static and captures a local by reference, so it is unset as soon as the menu
  // has been used.
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(offered, L"ファイル出力を中断");
  EXPECT_TRUE(service().getRunningJob()->isCancelled());
  // One question for the close and one for the menu; the left button asked nothing.
  EXPECT_EQ(seam.calls().size(), 2u);
  // Once cancelled nothing more is asked.
  Window::dispatchWindowMessage(main, Window::Message{Window::WM_CLOSE});
  EXPECT_EQ(seam.calls().size(), 2u);

  // The job only sees the cancel once its wait for frame 2 is over, so the source has to let that
  // frame go.
  release = true;
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !service().isRunning(); }, 10000));
  for (auto& top : windows.service->menu->menus)
    EXPECT_TRUE(top->barAction->isEnabled());
  EXPECT_TRUE(windows.service->footer->progressText.empty());
  EXPECT_TRUE(logged("export file cancel"));
  EXPECT_FALSE(windows.service->balloonShown());

  // A finished export says so.
  exportWith(testWriter);
  EXPECT_TRUE(logged("export file complete"));
  EXPECT_TRUE(windows.service->balloonShown());
}

// The footer tells of the last export only: one cancelled or failed after a finished one leaves
// the footer's own text, not the earlier completion.
TEST_F(Service, TheFooterSaysCompleteOnlyOfAnExportThatCompleted)
{
  WindowTest::Services windows;
  Window::installOutputInterface();
  struct Remove {
    ~Remove() { Window::removeOutputInterface(); }
  } remove;
  Window::WindowFooter& footer = *windows.service->footer;
  // This is the text that must come back whenever the last export did not complete.
  footer.setText(L"シーン1", nullptr);
  const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
  const std::wstring complete = L"ファイル出力が完了しました";

  exportWith(testWriter);
  EXPECT_TRUE(windows.service->balloonShown());
  // Without a system tray the completion is told in the footer, so its text is only checked there.
  if (!tray) {
    EXPECT_EQ(footer.leftText, complete);
  }

  // Cancelled at frame 2.
  std::atomic<bool> hold{true};
  source.onVideo = [&](std::int32_t frame) {
    // The cancel itself also ends the hold, so this export can finish without hold being changed.
    while (frame == 2 && hold && !service().getRunningJob()->isCancelled())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  service().outputFile(testWriter);
  // The earlier completion is withdrawn as soon as the next export starts, not only when it ends.
  EXPECT_FALSE(windows.service->balloonShown());
  EXPECT_EQ(footer.leftText, L"シーン1");
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return service().getRunningJob()->framesDone == 2; }));
  // Cancelled without the question, so the failure box further down is the only call the seam
  // records.
  service().getRunningJob()->requestCancel();
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !service().isRunning(); }, 10000));
  EXPECT_TRUE(logged("export file cancel"));
  EXPECT_TRUE(footer.progressText.empty());
  EXPECT_EQ(footer.leftText, L"シーン1");
  EXPECT_FALSE(windows.service->balloonShown());

  // Failed after a finished one.
  hold = false;
  exportWith(testWriter);
  EXPECT_TRUE(windows.service->balloonShown());
  writer->failAt = 5;
  writer->ending = TestWriter::False;
  exportWith(testWriter);
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].text, L"ファイル出力に失敗しました");
  EXPECT_TRUE(footer.progressText.empty());
  EXPECT_EQ(footer.leftText, L"シーン1");
  EXPECT_FALSE(windows.service->balloonShown());
}

TEST(OutputProgress, DetailTextOfTheFooter)
{
  struct Case {
    std::uint32_t done, total;
    std::uint64_t elapsed;
    const wchar_t* text;
  };
  // The time is in milliseconds. 15 frames in 15000 ms are 1 fps, so the 15 left take 15 seconds;
  // 100 frames in 40000 ms are 2.5 fps, so the 7200 left take 2880 seconds, or 48 minutes. One
  // millisecond less than 15000 gives no estimate, and a total of 0 gives 0.00%.
  const Case cases[] = {
      {0, 0, 0, L"0.00% (0/0)"},
      {5, 10, 60000, L"50.00% (5/10)"},   // too few frames for an estimate
      {15, 30, 14999, L"50.00% (15/30)"}, // too early
      {15, 30, 15000, L"50.00% (15/30) | RemainingTime 00:00:15 (1.00fps)"},
      {100, 7300, 40000, L"1.37% (100/7300) | RemainingTime 00:48:00 (2.50fps)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutputService::makeProgressText(c.done, c.total, c.elapsed), c.text);
}

} // namespace
