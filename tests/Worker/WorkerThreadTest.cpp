#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Sync/Event.h"
#include "Worker/WorkerThread.h"

using namespace std::chrono_literals;
using Worker::WorkerThread;

namespace {
// Holds the worker inside a task until released.
struct Gate {
  Sync::Event entered, open;
  std::function<void()> task()
  {
    return [this] {
      entered.set();
      open.wait();
    };
  }
};
} // namespace

TEST(WorkerThread, RunsInOrderAndCancelsByKey)
{
  WorkerThread w("RenderObjectWorkerVideo");
  w.semaphore.setMax(8);
  Gate gate;
  std::mutex m;
  std::vector<int> ran;
  auto record = [&](int v) {
    return [&, v] {
      std::lock_guard<std::mutex> lock(m);
      ran.push_back(v);
    };
  };
  w.pushTask(9, gate.task());
  gate.entered.wait();
  w.pushTask(1, record(10));
  w.pushTask(2, record(20));
  w.pushTask(1, record(11));
  w.pushTask(3, record(30));
  EXPECT_EQ(w.semaphore.getCount(), 4);
  w.cancelTasks(1);
  EXPECT_EQ(w.semaphore.getCount(), 6); // two slots back
  gate.open.set();
  w.waitTasks();
  {
    // The tasks wrote under the lock; the barrier's wake-up alone is no ordering a checker sees.
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(ran, (std::vector<int>{20, 30}));
  }
  EXPECT_EQ(w.semaphore.getCount(), 8);
}

TEST(WorkerThread, BoundedQueueBlocksThePusher)
{
  WorkerThread w("PreLoadCache");
  w.semaphore.setMax(2);
  Gate gate;
  w.pushTask(1, gate.task()); // taken by the worker: its slot is free again
  gate.entered.wait();
  w.pushTask(1, [] {});
  w.pushTask(1, [] {});
  std::atomic<bool> pushed{false};
  std::thread pusher([&] {
    w.pushTask(1, [] {});
    pushed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pushed);
  gate.open.set();
  pusher.join();
  EXPECT_TRUE(pushed);
  w.waitTasks();
}

TEST(WorkerThread, BarrierWaitsForALongTask)
{
  WorkerThread w("OutputFileWorker");
  std::atomic<bool> finished{false};
  w.pushTask(3, [&] {
    std::this_thread::sleep_for(60ms);
    finished = true;
  });
  w.waitTasks();
  EXPECT_TRUE(finished);
  // Several threads may wait at once.
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] { w.waitTasks(); });
  }
  for (auto& t : waiters) {
    t.join();
  }
}

TEST(WorkerThread, ThrowingTaskIsLoggedAndTheThreadGoesOn)
{
  TestSupport::LogCapture log;
  WorkerThread w("RenderVideoWorker");
  std::atomic<int> after{0};
  w.pushTask(1, [] { throw std::runtime_error("broken frame"); });
  w.pushTask(1, [] { throw 42; });
  w.pushTask(1, [&] { ++after; });
  w.waitTasks();
  EXPECT_EQ(after, 1);
  const auto errors = log.at("ERROR");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].place, "Worker::WorkerThread::processTask");
  EXPECT_EQ(errors[0].text, "[RenderVideoWorker] exception.\nbroken frame");
}

TEST(WorkerThread, StopDropsQueuedTasksAndReleasesWaiters)
{
  auto w = std::make_unique<WorkerThread>("RenderAudioWorker");
  w->semaphore.setMax(1);
  Gate gate;
  std::atomic<int> ran{0};
  w->pushTask(1, [&] {
    gate.entered.set();
    gate.open.wait();
    ++ran;
  });
  gate.entered.wait();
  w->pushTask(1, [&] { ++ran; }); // fills the queue
  std::atomic<bool> waiterBack{false}, pusherBack{false};
  std::thread waiter([&] {
    w->waitTasks(); // its barrier blocks on the full queue, then sits in it
    waiterBack = true;
  });
  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    gate.open.set();
  });
  std::this_thread::sleep_for(10ms);
  w->stop();
  stopper.join();
  waiter.join();
  EXPECT_TRUE(waiterBack);
  EXPECT_FALSE(w->isRunning());
  w->pushTask(1, [&] { ++ran; }); // dropped
  w->waitTasks();                 // returns at once
  std::thread late([&] {
    w->pushTask(1, [&] { ++ran; });
    pusherBack = true;
  });
  late.join();
  EXPECT_TRUE(pusherBack);
  EXPECT_LE(ran, 2);
  w.reset();
}

TEST(WorkerThread, StopAndBarrierFromTheWorkerItselfAreRefused)
{
  WorkerThread w("Self");
  std::atomic<int> refused{0};
  w.pushTask(1, [&] {
    try {
      w.stop();
    } catch (const std::system_error& e) {
      refused += e.code() == std::errc::resource_deadlock_would_occur;
    }
    try {
      w.waitTasks();
    } catch (const std::system_error& e) {
      refused += e.code() == std::errc::resource_deadlock_would_occur;
    }
  });
  w.waitTasks();
  EXPECT_EQ(refused, 2);
}

// A stop that comes while the worker goes idle is never lost: every stop returns (a lost wake-up
// left the thread waiting and the stop joining it forever).
TEST(WorkerThread, AStopWhileTheWorkerGoesIdleReturns)
{
  for (int i = 0; i < 300; ++i) {
    WorkerThread w("RenderObjectWorkerVideo");
    std::atomic<int> ran{0};
    w.pushTask(1, [&] { ++ran; });
    if (i % 2)
      std::this_thread::yield();
    w.stop();
    EXPECT_LE(ran.load(), 1);
  }
}

// Ending the tasks of workers in turn: the running task finishes, served by the next worker that
// is still running; what was queued behind it is dropped; the threads are joined afterwards.
TEST(WorkerThread, EndTasksWaitsForTheRunningTaskOnly)
{
  WorkerThread first("RenderVideoWorker"), next("RenderObjectWorkerVideo");
  Gate gate;
  std::atomic<int> jobs{0}, queued{0};
  first.pushTask(1, [&] {
    gate.entered.set();
    gate.open.wait();
    next.pushTask(1, [&] { ++jobs; });
    next.waitTasks();
  });
  first.pushTask(1, [&] { ++queued; });
  gate.entered.wait();
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    gate.open.set();
  });
  first.endTasks();
  EXPECT_EQ(jobs, 1);
  EXPECT_FALSE(first.isRunning());
  next.endTasks();
  first.endTasks(); // again: nothing
  first.stop();
  next.stop();
  opener.join();
  EXPECT_EQ(queued, 0);
  EXPECT_FALSE(next.isRunning());
}
