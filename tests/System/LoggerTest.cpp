/*
 * Runs System::Logger on the directory behind %Log% and checks which lines reach its view list,
 * its file and standard error. A test acquires the logger, may change its limits, logs through
 * System::Log and reads the results back. Release ends the logger's part, and two tests go on
 * logging after it. The fixture empties the directory around each test, so file counts start from
 * zero.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "System/FileName.h"
#include "System/Log.h"
#include "System/Logger.h"
#include "System/Text.h"
#include "TestSupport.h"

using System::Logger;
namespace fs = std::filesystem;

namespace {
class LoggerFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    logDir = fs::path(System::wideToUtf8(System::FileName::getVariable(L"%Log%")));
    clearLogs();
  }
  void TearDown() override { clearLogs(); }
  void clearLogs()
  {
    // Deletes every entry it finds, so %Log% must name a directory kept for tests; it must also
    // exist, since the iterator throws otherwise.
    for (const auto& e : fs::directory_iterator(logDir)) {
      fs::remove(e.path());
    }
  }
  std::vector<std::string> logFiles() const
  {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(logDir)) {
      out.push_back(e.path().filename().string());
    }
    // Directory iteration has no specified order; sorting puts the dated names oldest first, which
    // the pruning test relies on.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The prefix is 17 characters long. A shorter text, such as that of an empty file, comes back
  // whole, where substr(17) would throw.
  static std::string body(const std::string& line)
  {
    // strip "[MM/DD hh:mm:ss] "
    return line.size() > 17 ? line.substr(17) : line;
  }
  fs::path logDir;
};
} // namespace

TEST_F(LoggerFixture, DefaultTargetsAndLineSplitting)
{
  Logger& logger = Logger::acquire();
  System::Log::verbose("P", "hidden");
  System::Log::info("Edit::EditCommand::split", "first\nsecond");
  EXPECT_TRUE(logFiles().empty()); // no line has reached the file yet
  System::Log::error("P::q", "bad %d", 1);
  const auto view = logger.copyViewList();
  // The newest line comes first, even within one message: "second" sits above "first", and only a
  // message's first line carries time, level and place. The verbose line is absent.
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(body(view[0].text), "[ERROR] [P::q] bad 1");
  EXPECT_EQ(view[1].text, "second");
  EXPECT_EQ(body(view[2].text), "[INFO] [Edit::EditCommand::split] first");
  EXPECT_STREQ(view[0].type.name, "ERROR");
  EXPECT_EQ(view[0].type.color, 0xFF7F7Fu);
  {
    std::lock_guard<std::mutex> lock(logger.getMutex());
    EXPECT_EQ(logger.getChangeCount(), 4);
  }
  const auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("tavrin2_", 0), 0u);
  const std::string text = TestSupport::readFile(logDir / files[0]);
  EXPECT_EQ(body(text), "[ERROR] [P::q] bad 1\n");
  Logger::release();
  System::Log::error("P", "after release"); // harmless, goes nowhere
  EXPECT_EQ(TestSupport::readFile(logDir / files[0]), text);
}

TEST_F(LoggerFixture, PruningKeepsTheNewestFiles)
{
  for (int i = 1; i <= 6; ++i) {
    TestSupport::writeFile(logDir / ("tavrin2_2020-01-0" + std::to_string(i) + "_00-00-00-000.log"), "old");
  }
  Logger& logger = Logger::acquire();
  System::Log::error("P", "x");
  const auto files = logFiles();
  // Six old files and the new one make seven; five stay, so 01 and 02 go and 03 is the oldest
  // left.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0], "tavrin2_2020-01-03_00-00-00-000.log");
  EXPECT_EQ(fs::path(System::wideToUtf8(logger.getFilePath())).filename().string(), files[4]);
  Logger::release();
}

TEST_F(LoggerFixture, MaxFileNumZeroKeepsTheFileBeingWritten)
{
  TestSupport::writeFile(logDir / "tavrin2_2020-01-01_00-00-00-000.log", "old");
  Logger& logger = Logger::acquire();
  logger.MaxFileNum = 0;
  System::Log::error("P", "x");
  const auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0], "tavrin2_2020-01-01_00-00-00-000.log");
  Logger::release();
}

TEST_F(LoggerFixture, ThresholdsAndViewBound)
{
  Logger& logger = Logger::acquire();
  logger.MaxViewLine = 0;
  logger.FileLogLevel = 0;
  System::Log::warn("P", "gone");
  EXPECT_TRUE(logger.copyViewList().empty());
  {
    std::lock_guard<std::mutex> lock(logger.getMutex());
    // The count moves although the bound of 0 leaves the view empty, so the view's size cannot
    // stand in for it.
    EXPECT_EQ(logger.getChangeCount(), 2);
  }
  logger.MaxViewLine = 2;
  logger.ViewLogLevel = 3;
  System::Log::info("P", "below");
  System::Log::warn("P", "w1");
  System::Log::warn("P", "w2");
  System::Log::warn("P", "w3");
  const auto view = logger.copyViewList();
  // Level 3 stops the info line, and the bound of 2 pushes out w1, leaving w3 above w2.
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(body(view[0].text), "[WARN] [P] w3");
  EXPECT_TRUE(logFiles().empty());
  Logger::release();
}

TEST_F(LoggerFixture, ManyThreadsLogWhileTheLoggerGoes)
{
  Logger::acquire();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        System::Log::info("T", "line %d", i);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Released while the threads may still be logging. Nothing is compared afterwards: the test
  // passes by finishing without a crash or a hang.
  Logger::release();
  for (auto& t : threads) {
    t.join();
  }
}

TEST_F(LoggerFixture, DebuggerOutputGoesToStandardError)
{
  Logger& logger = Logger::acquire();
  logger.DebuggerLogLevel = 3;
  TestSupport::TempDir dir;
  const std::string capture = (dir / "stderr.txt").string();
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* f = std::fopen(capture.c_str(), "w");
  ::dup2(::fileno(f), 2);
  System::Log::info("P", "not for the debugger");
  System::Log::warn("P", "for the debugger");
  // Buffered text has to go out while descriptor 2 still points at the capture file.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(f);
  Logger::release();
  EXPECT_EQ(body(TestSupport::readFile(capture)), "[WARN] [P] for the debugger\n");
}
