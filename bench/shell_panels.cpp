// The shell panels: the media explorer listing a folder of 20,000 files (time until every row is
// in the model, and the longest turn of the UI thread's event loop meanwhile, beside the same
// loop idle; goal 16 ms; compare with `ls -l` on the same folder: bench/shell-compare.sh), 100,000 log lines from four threads
// with the log window hidden and shown (goal: shown adds at most 10 %), and the object list's
// refresh for one cursor move over 1,000 layers (goal: 2 ms), headless on the offscreen window.
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Component/Explorer/ExplorerComponent.h"
#include "Component/Log/LogComponent.h"
#include "Component/ObjectList/ObjectListComponent.h"
#include "Control/ExplorerControl.h"
#include "Control/ExplorerModel.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "System/Log.h"
#include "System/Logger.h"
#include "Undo/UndoService.h"

namespace {

struct Program : BenchWindow {
  Program() : BenchWindow("bench_shell_panels", 1280, 900)
  {
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    edit = &Edit::EditService::acquire();
    logger = &System::Logger::acquire();
  }
  Edit::EditService* edit;
  System::Logger* logger;
};

Program& program()
{
  static Program* p = new Program(); // lives to the end of the run
  return *p;
}

// A folder of the given number of empty files, made once per run.
std::filesystem::path fileFolder(int files, int round)
{
  const char* base = std::getenv("SHELL_BENCH_DIR");
  const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                                    ("tavrin2-explorer-bench-" + std::to_string(files) + "-" + std::to_string(round));
  if (!std::filesystem::exists(dir / "done")) {
    std::filesystem::create_directories(dir);
    for (int i = 0; i < files; ++i)
      std::ofstream(dir / ("clip" + std::to_string(i) + ".png"));
    std::ofstream(dir / "done");
  }
  return dir;
}

// The longest turn of the UI thread's event loop (one pass of its dispatcher, between which the
// user's input is taken): its wall time (what the user waits for, the machine's other work
// included) and the thread's own CPU time in it (the work done).
struct TurnClock {
  double wall = 0, cpu = 0;
  void turn()
  {
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = threadCpu();
    QApplication::processEvents(QEventLoop::AllEvents);
    const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    const double c = threadCpu() - c0;
    wall = std::max(wall, w);
    cpu = std::max(cpu, c);
  }
  void turnsFor(int ms)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
      turn();
  }
  static double threadCpu()
  {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
};

void ExplorerListing(benchmark::State& state)
{
  Program& p = program();
  const int files = int(state.range(0));
  Component::ExplorerComponent::createInstances(1);
  Component::ExplorerComponent& explorer = *Component::ExplorerComponent::instances()[0];
  explorer.procShow(true);
  p.service->updateLayout();
  int round = 0;
  TurnClock listing, idle, first;
  first.turnsFor(300); // the window's first paint is no stall of the loop
  for (auto _ : state) {
    state.PauseTiming();
    // a folder the model has not seen, so every round lists from the disk
    const std::filesystem::path dir = fileFolder(files, round++);
    // the same loop with nothing to do: the stalls the machine itself causes
    idle.turnsFor(200);
    state.ResumeTiming();
    explorer.folder->browseTo(dir.wstring());
    Control::ExplorerModel* model = explorer.folder->model();
    // done when every file (and the marker) is a row
    while (model->rowCount() < files + 1)
      listing.turn();
    // the view lays out and paints the rows after the last of them came: its stalls count too
    state.PauseTiming();
    listing.turnsFor(100);
    state.ResumeTiming();
  }
  state.counters["longest_ui_stall_ms"] = listing.wall;
  state.counters["longest_ui_cpu_ms"] = listing.cpu;
  state.counters["idle_loop_stall_ms"] = idle.wall;
  Component::ExplorerComponent::destroyInstances();
}
BENCHMARK(ExplorerListing)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void LogLines(benchmark::State& state)
{
  Program& p = program();
  const bool shown = state.range(0) != 0;
  Component::LogComponent& panel = Component::LogComponent::createInstance();
  panel.procShow(shown);
  p.service->updateLayout();
  for (auto _ : state) {
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&running, t] {
        for (int i = 0; i < 25000; ++i)
          System::Log::info("Bench::log", "thread %d line %d of the log bench", t, i);
        --running;
      });
    // the UI thread runs its loop meanwhile, so a shown window follows the lines as it would
    while (running > 0)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (std::thread& t : threads)
      t.join();
    QApplication::processEvents();
  }
  Component::LogComponent::destroyInstance();
}
BENCHMARK(LogLines)->ArgName("shown")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each layer holds one object over frames 0..499 and one over 500..999; the cursor moves through
// the cursor notice either among the same objects (arg 0: the rows stay) or from one half to the
// other (arg 1: every row takes another object).
void ObjectListCursorMove(benchmark::State& state)
{
  Program& p = program();
  Edit::Scene& scene = *p.edit->getCurrentScene();
  const int layers = int(state.range(0));
  const bool changing = state.range(1) != 0;
  for (int layer = 0; layer < layers; ++layer) {
    scene.createLayerObject(L"図形", layer, 0, 499);
    scene.createLayerObject(L"図形", layer, 500, 999);
  }
  scene.updateLayers();
  Component::ObjectListComponent& panel = Component::ObjectListComponent::createInstance();
  panel.procShow(true);
  p.service->updateLayout();
  int step = 0;
  for (auto _ : state) {
    ++step;
    p.edit->setCursorFrame(changing ? (step % 2) * 500 + 250 : step % 400);
  }
  Component::ObjectListComponent::destroyInstance();
}
BENCHMARK(ObjectListCursorMove)
    ->ArgNames({"layers", "changing"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
