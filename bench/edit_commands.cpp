// Edit commands on large scenes: a paste of 1,000 objects (100 layers x 10) into a scene of
// 10,000 objects that stand in its way, its undo and redo; closing 1,000 gaps on a layer of
// 10,000 objects, its undo and redo.
#include <benchmark/benchmark.h>

#include <functional>

#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

namespace {

class Services {
public:
  Services()
  {
    Setting::SettingService::acquire();
    Effect::EffectService::acquire();
    Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
  }
  ~Services()
  {
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Effect::EffectService::release();
    Setting::SettingService::release();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  Undo::UndoService* undo;
  Edit::EditService* edit;
};

// Times one phase of a command: `prepare` runs untimed before each `measured` run.
void timePhase(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& measured)
{
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    measured();
  }
}

// 10,000 objects on layers 0..99, 100 per layer (90 frames every 100), and a clipboard of 1,000
// objects (10 frames every 20, 10 per layer) on layers 0..99.
void fillPasteScene(Services& s)
{
  for (int layer = 0; layer < 100; ++layer)
    for (int i = 0; i < 100; ++i)
      s.scene().createLayerObject(L"図形", layer, i * 100, i * 100 + 89);
  s.scene().updateLayers();
  Edit::ObjectList& clipboard = s.edit->getObjectClipboard();
  Edit::Object source(0, 0, 9);
  source.initializeEffect(L"図形", nullptr);
  for (int layer = 0; layer < 100; ++layer)
    for (int i = 0; i < 10; ++i) {
      source.layerIndex = layer;
      source.startFrame = i * 20;
      source.endFrame = i * 20 + 9;
      clipboard.addCopy(source);
    }
}

enum Phase { Command, UndoPhase, RedoPhase };

// Times the command (undone, untimed, before each run) or, after one run of it, its undo or redo.
void timeCommand(benchmark::State& state, Services& s, const std::function<void()>& command,
                 const std::function<void()>& prepare)
{
  const auto phase = static_cast<Phase>(state.range(0));
  if (phase == Command) {
    timePhase(
        state,
        [&] {
          s.undo->undo(); // nothing to undo before the first run
          prepare();
        },
        command);
  } else {
    prepare();
    command();
    if (phase == UndoPhase)
      timePhase(
          state, [&] { s.undo->redo(); }, [&] { s.undo->undo(); });
    else
      timePhase(
          state, [&] { s.undo->undo(); }, [&] { s.undo->redo(); });
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void PasteThousandObjects(benchmark::State& state)
{
  Services s;
  fillPasteScene(s);
  timeCommand(
      state, s, [] { Edit::EditCommand::pasteObject(0, 0); }, [] {});
}

// One layer of 10,000 objects with a gap of 10 frames before each; every tenth is a target.
void CloseThousandGaps(benchmark::State& state)
{
  Services s;
  std::vector<std::shared_ptr<Edit::Object>> targets;
  for (int i = 0; i < 10000; ++i) {
    auto o = s.scene().createLayerObject(L"図形", 0, i * 20 + 10, i * 20 + 19);
    if (i % 10 == 0)
      targets.push_back(o);
  }
  s.scene().updateLayers();
  timeCommand(
      state, s, [] { Edit::EditCommand::removeObjectLeftGap(); },
      [&] {
        for (const auto& o : targets)
          s.edit->selectObject(o, false);
      });
}

} // namespace

// Argument: 0 the command, 1 its undo, 2 its redo.
BENCHMARK(PasteThousandObjects)->Arg(Command)->Arg(UndoPhase)->Arg(RedoPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(CloseThousandGaps)->Arg(Command)->Arg(UndoPhase)->Arg(RedoPhase)->Unit(benchmark::kMillisecond);
