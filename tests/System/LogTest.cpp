/*
 * Sends messages through the System::Log front ends and checks the level, place and text that a
 * LogCapture receives, then the length limit and the layout of a finished line. A capture collects
 * lines while it is in scope, so a test that reads them declares it before logging. The last test
 * creates and destroys captures while a second thread logs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "LogCapture.h"
#include "System/Log.h"

using TestSupport::LogCapture;

TEST(Log, FrontEndsHandLevelPlaceAndTextToTheSink)
{
  LogCapture log;
  System::Log::info("A::b", "n=%d %s", 5, "x");
  System::Log::warnWide("A::c", L"%ls=%d", L"\u3042", 7);
  System::Log::error("A::d", "%s", "100%");
  System::Log::verbose("A::e", "v");
  System::Log::script(L"\u30B9.lua", "s%d", 1);
  System::Log::scriptWide(L"w.lua", L"%ls", L"t");
  // The text given to write is not a format string: "raw %d" arrives unchanged.
  System::Log::write(System::Log::PLUGIN, L"plug.dll", L"raw %d");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 7u);
  const std::vector<std::vector<std::string>> expected{
      {"INFO", "A::b", "n=5 x"},       {"WARN", "A::c", "\xE3\x81\x82=7"},   {"ERROR", "A::d", "100%"},
      {"VERBOSE", "A::e", "v"},        {"SCRIPT", "\xE3\x82\xB9.lua", "s1"}, {"SCRIPT", "w.lua", "t"},
      {"PLUGIN", "plug.dll", "raw %d"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, expected[i][0]);
    EXPECT_EQ(lines[i].place, expected[i][1]);
    EXPECT_EQ(lines[i].text, expected[i][2]);
  }
}

TEST(Log, TextsAreCutAt1023)
{
  LogCapture log;
  const std::string narrow(2000, 'a');
  const std::wstring wide(2000, L'b');
  System::Log::info("P", "%s", narrow.c_str());
  System::Log::infoWide("P", L"%ls", wide.c_str());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, narrow.substr(0, 1023));
  EXPECT_EQ(lines[1].text, std::string(1023, 'b'));
}

TEST(Log, LineFormat)
{
  std::tm t{};
  // tm_mon counts from zero, so 2 is printed as month 03.
  t.tm_mon = 2;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 6;
  char buf[1024];
  const size_t n = System::Log::formatLine(buf, "WARN", "System::IniFile::loadFile", "x", t);
  EXPECT_EQ(std::string(buf, n), "[03/03 04:05:06] [WARN] [System::IniFile::loadFile] x\n");
  const std::string big(1500, 'z');
  // The result is the length stored, not the length wanted: 1500 characters of text give 1023, the
  // last byte of buf being taken by the terminator.
  EXPECT_EQ(System::Log::formatLine(buf, "INFO", "p", big.c_str(), t), 1023u);
  EXPECT_EQ(std::strlen(buf), 1023u);
}

TEST(Log, SinkCanBeReplacedWhileOtherThreadsLog)
{
  std::atomic<bool> stop{false};
  std::thread logger([&] {
    while (!stop) {
      System::Log::info("T", "tick");
    }
  });
  for (int i = 0; i < 200; ++i) {
    LogCapture capture;
  }
  // Must come before the join, because the logger thread loops until it sees the flag.
  stop = true;
  logger.join();
  // Back on the discarding sink: logging is harmless.
  System::Log::info("T", "after");
}
