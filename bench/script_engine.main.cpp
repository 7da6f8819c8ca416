// A script body run OBJECTS x FRAMES times through the script host, as a script filter of that
// many objects over that many frames would run it: per run an instance (script lock, state
// borrow), the variable exchange before and after, the protected call. Prints microseconds per
// run for each engine, and for the restricted state of document scripts.
//
//   bench_script_engine BODY.lua [OBJECTS] [FRAMES]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"

namespace {

class BenchScriptEffect : public Effect::EffectBase, public Plugin::ScriptInstance {
public:
  explicit BenchScriptEffect(const wchar_t* name)
      : Effect::EffectBase(name, Effect::EffectType::Filter, Effect::MediaType::Video)
  {
    info.name = name;
    info.folder = L"/tmp";
  }
  std::shared_ptr<Effect::EffectBase> create() override { return nullptr; }
  Effect::EffectBase& scriptEffect() override { return *this; }
  const Plugin::ScriptInformation* scriptInformation() const override { return &info; }
  Effect::EffectItem* findScriptItem(const std::string&) const override { return nullptr; }
  void forEachScriptItem(const std::function<void(const std::string&, Effect::EffectItem&)>&) const override {}
  Plugin::ScriptInformation info;
};

double runAll(Plugin::ScriptPlugin& engine, BenchScriptEffect& effect, const std::string& body, int objects, int frames)
{
  Edit::Scene scene(1, 0);
  auto object = std::make_shared<Edit::Object>(0, 0, frames - 1);
  Render::ObjectContext context;
  context.scene = &scene;
  context.object = object;
  context.count = objects;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame)
    for (int index = 0; index < objects; ++index) {
      context.frame = frame;
      context.time = frame;
      context.index = index;
      context.view = Effect::OutputView();
      auto instance = engine.createEffectInstance(effect, context);
      instance->executeEffect(body);
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds * 1e6 / (double(objects) * frames);
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BODY.lua [OBJECTS] [FRAMES]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string body = text.str();
  const int objects = argc > 2 ? std::atoi(argv[2]) : 200;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 60;
  Plugin::ScriptService& service = Plugin::ScriptService::acquire();
  try {
    BenchScriptEffect file(L"bench");
    BenchScriptEffect document(L"スクリプト制御");
    for (const char* key : {"luaJIT", "lua"}) {
      auto engine = service.findScriptPlugin(key);
      runAll(*engine, file, body, 10, 2); // library and states made
      std::printf("host %s: %.2f us/run\n", key, runAll(*engine, file, body, objects, frames));
      runAll(*engine, document, body, 10, 2);
      std::printf("host %s restricted: %.2f us/run\n", key, runAll(*engine, document, body, objects, frames));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Plugin::ScriptService::release();
    return 1;
  }
  Plugin::ScriptService::release();
  return 0;
}
