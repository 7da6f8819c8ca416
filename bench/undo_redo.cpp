// Undo and redo of one step that moved 1,000 objects and changed a value of each one's filter.
#include <benchmark/benchmark.h>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

static void UndoRedoThousandObjectEdit(benchmark::State& state)
{
  Setting::SettingService::acquire();
  Effect::EffectService::acquire();
  {
    // Both live in this inner block, so they are destroyed before the services are released; the
    // undo service comes first because the edit service is given its address.
    Undo::UndoService undo;
    Edit::EditService service(&undo, nullptr);
    auto scene = service.getCurrentScene();
    auto& filter = Effect::EffectService::Get()->findEffect(L"座標");
    std::vector<std::shared_ptr<Edit::Object>> objects;
    for (int i = 0; i < 1000; ++i) {
      // 50 layers of 20 objects, each 90 frames long with a gap of 10: i = 50 lies on layer 0 at
      // 100 to 189. The later shift by 5 keeps them apart, 5 to 94 and then 105 to 194.
      auto o = scene->createLayerObject(L"図形", i % 50, (i / 50) * 100, (i / 50) * 100 + 89);
      o->setFilterEffect(filter);
      objects.push_back(o);
    }
    scene->updateLayers();
    {
      Edit::UpdateSection section(service);
      section.beginUndoStep();
      for (auto& o : objects) {
        // Both records are pushed while the object still holds its old frames and value.
        undo.pushObjectUpdate(o);
        undo.pushEffectUpdate(o->chain.back());
        o->startFrame += 5;
        o->endFrame += 5;
        static_cast<Effect::EffectItemNumber*>(o->chain.back()->findItem(L"X"))->setValue(12.5, 0);
        scene->markObjectChanged(*o);
      }
      section.updateLayers = true;
    }
    // Each pass ends in the edited state it began with.
    for (auto _ : state) {
      undo.undo();
      undo.redo();
    }
    // 1,000 objects, once for the undo and once for the redo.
    state.SetItemsProcessed(state.iterations() * 2000);
  }
  Effect::EffectService::release();
  Setting::SettingService::release();
}
BENCHMARK(UndoRedoThousandObjectEdit)->Unit(benchmark::kMillisecond);
