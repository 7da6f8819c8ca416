/*
 * Checks an event that stays set until reset, a timer waited on through a pollable handle, and a
 * timer that calls back. The callback cases run the Qt event loop with pumpUntil and pumpFor while
 * they wait, where the others simply block or sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <thread>

#include "EventLoop.h"
#include "Sync/Event.h"
#include "Sync/Timer.h"
#include "System/Timer.h"

using namespace std::chrono;

TEST(Sync, ManualResetEvent)
{
  Sync::Event e;
  EXPECT_FALSE(e.isSet());
  EXPECT_FALSE(e.wait(10));
  e.set();
  e.set();
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.wait(0)); // stays signalled until reset
  e.reset();
  EXPECT_FALSE(e.isSet());
  std::thread t([&] {
    std::this_thread::sleep_for(milliseconds(20));
    e.set();
  });
  e.wait();
  t.join();
}

TEST(Sync, WaitableTimerFiresPeriodically)
{
  Sync::Timer timer;
  const auto start = steady_clock::now();
  timer.setInterval(12);
  pollfd p{timer.getHandle(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  const auto first = steady_clock::now() - start;
  // The bound is one below the interval because duration_cast truncates: 11.9 ms counts as 11.
  EXPECT_GE(duration_cast<milliseconds>(first).count(), 11);
  EXPECT_GE(timer.acknowledge(), 1u);
  std::this_thread::sleep_for(milliseconds(60));
  // The sleep spans five 12 ms periods; one acknowledge must report at least three of them
  // together.
  EXPECT_GE(timer.acknowledge(), 3u);
  timer.clear();
  EXPECT_EQ(poll(&p, 1, 40), 0);
}

TEST(SystemTimer, SecondSetKeepsTheIdAndOnlyTheSecondCallbackRuns)
{
  System::Timer timer;
  int first = 0, second = 0;
  timer.set(5, [&] { ++first; });
  const auto id = timer.getId();
  timer.set(5, [&] { ++second; });
  EXPECT_EQ(timer.getId(), id);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return second >= 2; }));
  EXPECT_EQ(first, 0);
  timer.clear();
  EXPECT_EQ(timer.getId(), 0u);
  const int seen = second;
  // Six 5 ms periods pass here, so a timer still armed would raise the count.
  TestSupport::pumpFor(30);
  EXPECT_EQ(second, seen);
}

TEST(SystemTimer, CallbackMayClearItsOwnTimer)
{
  System::Timer timer;
  int calls = 0;
  timer.set(1, [&] {
    ++calls;
    timer.clear();
  });
  // Wait for the first call however busy the machine is, then make sure no second one follows.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return calls >= 1; }));
  TestSupport::pumpFor(40);
  EXPECT_EQ(calls, 1);
}
