// Undo and redo of one step that moved 1,000 objects.
#include <benchmark/benchmark.h>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoService.h"

static void UndoRedoThousandObjectMove(benchmark::State& state)
{
  Undo::UndoService undo;
  Edit::EditService service(&undo, nullptr);
  auto scene = service.getCurrentScene();
  std::vector<std::shared_ptr<Edit::Object>> objects;
  for (int i = 0; i < 1000; ++i)
    objects.push_back(scene->addObject(i % 50, (i / 50) * 100, (i / 50) * 100 + 89));
  scene->updateLayers();
  {
    Edit::UpdateSection section(service);
    section.beginUndoStep();
    for (auto& o : objects) {
      undo.pushObjectUpdate(o);
      undo.pushObjectFlag(o);
      o->startFrame += 5;
      o->endFrame += 5;
      o->clipping = true;
      scene->markObjectChanged(*o);
    }
    section.updateLayers = true;
  }
  for (auto _ : state) {
    undo.undo();
    undo.redo();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(UndoRedoThousandObjectMove)->Unit(benchmark::kMillisecond);
