// Timeline paint and drag costs: the whole object area with 10,000 objects at zoom 20 (about
// 12,000 names would be drawn at a wider zoom; here most objects collapse), the same with
// 100,000 objects outside the view (which must cost what none cost), one object alone, and one
// drag step of 100 selected objects among 10,000. Goal: each within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "Component/EditComponent.h"
#include "Component/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "Startup/EditServiceHooks.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace {

struct Program : BenchWindow {
  Program() : BenchWindow("bench_timeline", 1600, 2000)
  {
    Event::EventService::acquire();
    Effect::EffectService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Startup::installEditServiceHooks(*edit);
    timeline = &Component::EditComponent::createInstance();
    service->updateLayout();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  void clear()
  {
    scene().selection.clear();
    scene().clearLayers();
    scene().updateLayers();
  }
  Edit::EditService* edit = nullptr;
  Component::EditComponent* timeline = nullptr;
};

Program& program()
{
  static Program p;
  return p;
}

// `count` objects of `length` frames with gaps of `gap`, spread over `layers` layers from `first`.
void fill(int count, int layers, int first, int length, int gap, bool named = false)
{
  Program& p = program();
  p.clear();
  for (int i = 0; i < count; ++i) {
    const int layer = i % layers;
    const int start = first + (i / layers) * (length + gap);
    if (named)
      p.scene().createLayerObject(L"図形", layer, start, start + length - 1);
    else
      p.scene().addObject(layer, start, start + length - 1);
  }
  p.scene().updateLayers();
  p.timeline->refreshView(-1);
}

void paint(benchmark::State& state)
{
  Program& p = program();
  for (auto _ : state)
    p.timeline->objectArea->procPaint();
  state.counters["rows"] = p.timeline->visibleLayers;
}

void BM_PaintOneObject(benchmark::State& state)
{
  fill(1, 1, 0, 100, 0);
  program().scene().zoom = 10000;
  program().timeline->refreshView(-1);
  paint(state);
}
BENCHMARK(BM_PaintOneObject)->Unit(benchmark::kMillisecond);

// 10,000 objects on 30 layers at zoom 20: about 333 per row inside the view.
void BM_PaintTenThousandAtZoom20(benchmark::State& state)
{
  fill(10000, 30, 0, 40, 10);
  program().scene().zoom = 20;
  program().timeline->refreshView(-1);
  paint(state);
}
BENCHMARK(BM_PaintTenThousandAtZoom20)->Unit(benchmark::kMillisecond);

// 12,000 objects wide enough to carry a name (figures): 30 layers, 400 per row, 3 pixels a frame.
void BM_PaintTwelveThousandNames(benchmark::State& state)
{
  fill(12000, 30, 0, 2, 0, true);
  program().scene().zoom = 30000;
  program().timeline->refreshView(-1);
  paint(state);
}
BENCHMARK(BM_PaintTwelveThousandNames)->Unit(benchmark::kMillisecond);

// 100,000 objects, all after the visible frames.
void BM_PaintHundredThousandOutside(benchmark::State& state)
{
  fill(100000, 30, 10000000, 40, 10);
  program().scene().zoom = 10000;
  program().timeline->refreshView(-1);
  paint(state);
}
BENCHMARK(BM_PaintHundredThousandOutside)->Unit(benchmark::kMillisecond);

void BM_PaintEmpty(benchmark::State& state)
{
  fill(0, 1, 0, 1, 0);
  paint(state);
}
BENCHMARK(BM_PaintEmpty)->Unit(benchmark::kMillisecond);

// One step of a move of 100 selected objects among 10,000 (one update section and the repaint).
void BM_DragStepHundredSelected(benchmark::State& state)
{
  Program& p = program();
  fill(10000, 30, 0, 40, 10);
  p.scene().zoom = 10000;
  p.timeline->refreshView(-1);
  auto* area = p.timeline->objectArea.get();
  int n = 0;
  for (int layer = 0; layer < 30 && n < 100; ++layer)
    for (const auto& o : p.scene().getLayerEntry(layer).objects) {
      if (o->startFrame > 400 || n >= 100)
        break;
      p.edit->selectObject(o, false);
      ++n;
    }
  area->hover.object = p.scene().selection.objects.front();
  area->startDrag(Component::EditLayerObjectControl::Move, 10, 10);
  int direction = 1;
  for (auto _ : state) {
    int f = direction * 50; // into the next gap and back
    area->moveSelection(0, f);
    area->drag.total += f;
    direction = -direction;
  }
  area->finishDrag();
  state.counters["selected"] = n;
}
BENCHMARK(BM_DragStepHundredSelected)->Unit(benchmark::kMillisecond);

} // namespace
