// One script run as the script effects make it per object and frame (instance, lock, state,
// the items' values in, the object's placement out), with no image: an animation script with
// three track items on the pooled state against the same body as "スクリプト制御" text on the
// restricted state. A body of 30 lines as bench/script-body.lua.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Effect/Script/ScriptEffects.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "System/Text.h"

namespace {

// The body beside this source (a relative source path is taken from the build folder).
std::string body()
{
  std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "script-body.lua", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (text.str().empty())
    throw std::runtime_error("script-body.lua not found");
  return text.str();
}

struct World {
  World()
  {
    Plugin::ScriptService::acquire();
    Setting::SettingService::acquire();
    Effect::EffectService::acquire();
    object = std::make_shared<Edit::Object>(0, 0, 59);
    context.scene = &scene;
    context.object = object;
    context.count = 200;
  }
  ~World()
  {
    Effect::EffectService::release();
    Setting::SettingService::release();
    Plugin::ScriptService::release();
  }
  void next(int& n)
  {
    context.frame = n / 200 % 60;
    context.time = context.frame;
    context.index = n % 200;
    context.view = Effect::OutputView();
    ++n;
  }
  // True when a run moved the object (the script ran to its end).
  template <class E>
  bool runs(E& effect)
  {
    context.view = Effect::OutputView();
    effect.filterVideo({}, context);
    return context.view.x != 0;
  }
  Edit::Scene scene{1, 0};
  std::shared_ptr<Edit::Object> object;
  Render::ObjectContext context;
};

void BM_AnimationScriptRun(benchmark::State& state)
{
  World world;
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"bench");
  prototype->loadScript({L"bench", "--track0:A,0,100,10\n--track1:B,0,100,20\n--track2:C,0,100,30\n" + body()}, L"/tmp",
                        nullptr, nullptr);
  auto effect = std::static_pointer_cast<Effect::ScriptFilter>(prototype->create());
  int n = 0;
  if (!world.runs(*effect))
    state.SkipWithError("the script failed");
  for (auto _ : state) {
    world.next(n);
    benchmark::DoNotOptimize(effect->filterVideo({}, world.context));
  }
}
BENCHMARK(BM_AnimationScriptRun)->Unit(benchmark::kMicrosecond);

void BM_ScriptControlRun(benchmark::State& state)
{
  World world;
  auto effect =
      std::static_pointer_cast<Effect::ScriptEdit>(Effect::EffectService::Get()->createEffect(L"スクリプト制御"));
  effect->script.text = System::utf8ToWide(body());
  int n = 0;
  if (!world.runs(*effect))
    state.SkipWithError("the script failed");
  for (auto _ : state) {
    world.next(n);
    benchmark::DoNotOptimize(effect->filterVideo({}, world.context));
  }
}
BENCHMARK(BM_ScriptControlRun)->Unit(benchmark::kMicrosecond);

} // namespace
