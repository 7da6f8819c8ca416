// Worker round trips: push a task and wait for it at the barrier, and a batch of pushes through
// a bounded queue followed by one barrier.
#include <benchmark/benchmark.h>

#include <atomic>

#include "Worker/WorkerThread.h"

namespace {

void BM_WorkerPushBarrierRoundTrip(benchmark::State& state)
{
  Worker::WorkerThread worker("BenchWorker");
  // Tasks hold this by reference and it dies before the worker, which is declared first; the wait
  // at the end of each pass leaves no task that could still use it.
  std::atomic<int> ran{0};
  for (auto _ : state) {
    worker.pushTask(1, [&] { ran.fetch_add(1, std::memory_order_relaxed); });
    worker.waitTasks();
  }
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(ran.load());
}
// The tasks run on another thread, whose work the default CPU time of the calling thread would
// miss.
BENCHMARK(BM_WorkerPushBarrierRoundTrip)->UseRealTime();

void BM_WorkerBoundedBatch(benchmark::State& state)
{
  Worker::WorkerThread worker("BenchWorker");
  // Set before the first push, so the whole batch of 1,000 meets the limit of 8 or 16.
  worker.semaphore.setMax(static_cast<int>(state.range(0)));
  std::atomic<int> ran{0};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      worker.pushTask(1, [&] { ran.fetch_add(1, std::memory_order_relaxed); });
    }
    worker.waitTasks();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_WorkerBoundedBatch)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WorkerCancel(benchmark::State& state)
{
  Worker::WorkerThread worker("BenchWorker");
  for (auto _ : state) {
    worker.pushTask(7, [] {});
    worker.pushTask(1, [] {});
    // Names only the second task's number, 1; the task pushed under 7 is left to the wait after
    // the loop, outside the measured time.
    worker.cancelTasks(1);
  }
  worker.waitTasks();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerCancel)->UseRealTime();

} // namespace
