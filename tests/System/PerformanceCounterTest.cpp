/*
 * Checks that a counter never started gives 0.0 and logs one error, and that a started one
 * measures a sleep in milliseconds.
 */
#include <gtest/gtest.h>

#include <thread>

#include "LogCapture.h"
#include "System/PerformanceCounter.h"

TEST(PerformanceCounter, MeasuresMillisecondsAndReportsAnUnusedCounter)
{
  TestSupport::LogCapture log;
  System::PerformanceCounter unused;
  EXPECT_EQ(unused.time(), 0.0);
  ASSERT_EQ(log.at("ERROR").size(), 1u);
  EXPECT_EQ(log.at("ERROR")[0].text, "[PerformanceCounter] not started or stoped");

  System::PerformanceCounter c;
  c.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  c.stop();
  // The lower bound allows 1 ms less than the sleep; the upper one is wide because sleep_for may
  // overrun.
  EXPECT_GE(c.time(), 19.0);
  EXPECT_LT(c.time(), 2000.0);
}
