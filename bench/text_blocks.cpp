// Script blocks in a text object's text, expanded as at every frame (each block one script run on
// the restricted state): 10,000 and 100,000 blocks "<?--N?>", 100,000 blocks printing "<?" (all
// alike, and each its own), a million empty blocks, and one block printing 100,000,000
// characters, of which the longest text an item holds is kept. bench_text_frames plays such texts
// over many frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Effect/Input/TextInput.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"

namespace {

struct World {
  World()
  {
    Plugin::ScriptService::acquire();
    Setting::SettingService::acquire();
    Effect::EffectService::acquire();
    object = std::make_shared<Edit::Object>(0, 0, 59);
    context.scene = &scene;
    context.object = object;
    text = std::dynamic_pointer_cast<Effect::TextInput>(Effect::EffectService::Get()->createEffect(L"テキスト"));
  }
  ~World()
  {
    text.reset();
    Effect::EffectService::release();
    Setting::SettingService::release();
    Plugin::ScriptService::release();
  }
  Edit::Scene scene{1, 0};
  std::shared_ptr<Edit::Object> object;
  Render::ObjectContext context;
  std::shared_ptr<Effect::TextInput> text;
};

enum Kind { Comments10000, Comments100000, PrintsOpen100000, PrintsOpenEach100000, Empty1000000, Printed100M };

std::wstring textOf(Kind kind)
{
  std::wstring text;
  switch (kind) {
  case Comments10000:
  case Comments100000:
    for (int i = 0, n = kind == Comments10000 ? 10000 : 100000; i < n; ++i)
      text += L"<?--" + std::to_wstring(i) + L"?>";
    break;
  case PrintsOpen100000:
    for (int i = 0; i < 100000; ++i)
      text += L"<?mes(\"<?\")?>";
    break;
  case PrintsOpenEach100000:
    for (int i = 0; i < 100000; ++i)
      text += L"<?mes(\"<?\")--" + std::to_wstring(i) + L"?>";
    break;
  case Empty1000000:
    for (int i = 0; i < 1000000; ++i)
      text += L"<?\?>";
    break;
  case Printed100M:
    text = L"<?mes(string.rep(\"A\",100000000))?>";
    break;
  }
  return text;
}

void BM_ExpandText(benchmark::State& state, Kind kind)
{
  World world;
  world.text->text.text = textOf(kind);
  size_t shown = 0;
  for (auto _ : state)
    shown = world.text->expandText(world.context).size();
  state.counters["shown"] = double(shown);
}
BENCHMARK_CAPTURE(BM_ExpandText, comments10000, Comments10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandText, comments100000, Comments100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandText, printsOpen100000, PrintsOpen100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandText, printsOpenEach100000, PrintsOpenEach100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandText, empty1000000, Empty1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandText, printed100M, Printed100M)->Unit(benchmark::kMillisecond);

} // namespace
