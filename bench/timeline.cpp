// Timeline paint and drag costs: the whole object area with 10,000 objects at zoom 20 (about
// 12,000 names would be drawn at a wider zoom; here most objects collapse), the same with
// 100,000 objects outside the view (which must cost what none cost), one object alone, and one
// drag step of 100 selected objects among 10,000, and 30 audio objects drawing their waveforms
// across the view. Goal: each within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Cache/CacheService.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Event/EventService.h"
#include "Plugin/InputService.h"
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
    Plugin::InputService::acquire();
    Cache::CacheService::acquire();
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

// A minute of a 440 Hz tone, 8 kHz mono 16-bit PCM, written once.
std::filesystem::path toneFile()
{
  const auto path = std::filesystem::temp_directory_path() / "bench_timeline_tone.wav";
  if (std::filesystem::exists(path))
    return path;
  const std::uint32_t rate = 8000, samples = rate * 60;
  std::string data;
  data.reserve(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const auto v = std::int16_t(12000 * std::sin(2 * 3.14159265358979 * 440 * i / rate) * (1 + i % rate) / rate);
    data.push_back(char(v & 0xff));
    data.push_back(char((v >> 8) & 0xff));
  }
  auto le = [](std::string& s, std::uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b)
      s.push_back(char((v >> (8 * b)) & 0xff));
  };
  std::string file = "RIFF";
  le(file, 36 + std::uint32_t(data.size()), 4);
  file += "WAVEfmt ";
  le(file, 16, 4);
  le(file, 1, 2);
  le(file, 1, 2);
  le(file, rate, 4);
  le(file, rate * 2, 4);
  le(file, 2, 2);
  le(file, 16, 2);
  file += "data";
  le(file, std::uint32_t(data.size()), 4);
  file += data;
  std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
  return path;
}

// 30 audio objects of a minute each, one a row, their waveforms built: every column of the view
// draws one waveform column per row.
void BM_PaintThirtyWaveforms(benchmark::State& state)
{
  Program& p = program();
  p.clear();
  const std::wstring path = toneFile().wstring();
  for (int layer = 0; layer < 30; ++layer) {
    auto o = p.scene().createLayerObject(L"音声ファイル", layer, 0, 1799);
    dynamic_cast<Effect::AudioLoad&>(*o->chain.at(0)).file.path = path;
  }
  p.scene().updateLayers();
  p.scene().zoom = 10000;
  p.timeline->refreshView(-1);
  auto& waveforms = Cache::CacheService::require().getWaveformCache();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!waveforms.getWaveform(path, 0) && std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!waveforms.getWaveform(path, 0)) {
    state.SkipWithError("the waveform was not built");
    return;
  }
  paint(state);
}
BENCHMARK(BM_PaintThirtyWaveforms)->Unit(benchmark::kMillisecond);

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
    int layer = 0, f = direction * 50; // into the next gap and back
    area->moveSelection(layer, f);
    area->drag.total += f;
    direction = -direction;
  }
  area->finishDrag();
  state.counters["selected"] = n;
}
BENCHMARK(BM_DragStepHundredSelected)->Unit(benchmark::kMillisecond);

} // namespace
