// The time-curve editor: one drag step of a middle anchor on a curve of 100 anchors rising as an
// ease in (goal: 2 ms):
// the constraints and snaps, the list written into the item inside an update section (with the
// window's refresh, which reloads the anchors) and the repaint of the editor, headless with the
// drawing into the main window's back buffer.
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <cmath>
#include <vector>

#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Event/EventService.h"
#include "Undo/UndoService.h"

namespace {

struct Program : BenchWindow {
  Program() : BenchWindow("bench_time_curve", 1280, 900)
  {
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    edit = &Edit::EditService::acquire();
    window = &Component::EffectTimeSettingComponent::createInstance();
    window->procShow(true);
    service->updateLayout();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  Edit::EditService* edit;
  Component::EffectTimeSettingComponent* window;
};

Program& program()
{
  static Program* p = new Program(); // lives to the end of the run
  return *p;
}

void DragStep(benchmark::State& state)
{
  Program& p = program();
  auto object = p.scene().createLayerObject(L"図形", 0, 0, 99);
  p.scene().updateLayers();
  auto* x = dynamic_cast<Effect::EffectItemNumber*>(object->chain.at(1)->findItem(L"X"));
  x->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  const int n = int(state.range(0));
  std::vector<double> list;
  for (int i = 0; i < n; ++i)
    list.insert(list.end(), {double(i) / (n - 1), std::pow(double(i) / (n - 1), 2), 0.3 / n, 0}); // an ease in
  x->curve = list;
  p.window->setTargetItem(object, *x);
  auto& editor = *p.window->editor;
  editor.dragPart = Component::EffectTimeSettingControl::kMiddleAnchor;
  editor.dragIndex = n / 2;
  editor.savedAnchor = editor.anchors[size_t(n / 2)];
  int step = 0;
  for (auto _ : state) {
    ++step;
    editor.moveControlAnchor(step % 7 - 3, step % 5 - 2);
  }
  editor.dragPart = Component::EffectTimeSettingControl::kNone;
  state.counters["anchors"] = double(editor.anchors.size());
  state.counters["plotWidth"] = editor.plotWidth;
  editor.clearTarget();
  p.scene().clearLayers();
}

} // namespace

BENCHMARK(DragStep)->Arg(100)->Unit(benchmark::kMillisecond);
