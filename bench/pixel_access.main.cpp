// getpixel and putpixel over every pixel of an object image, run by the script host as a script
// filter runs them: per run an instance, the object image handed in, the body of BODY.lua, the
// image taken back (its queued writes applied) and waited for on the GPU. Prints milliseconds
// per run for each engine, wall and the process's CPU time.
//
//   bench_pixel_access BODY.lua [RUNS] [WIDTH] [HEIGHT] [ENGINE]
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"

namespace {

class BenchScriptEffect : public Effect::EffectBase, public Plugin::ScriptInstance {
public:
  BenchScriptEffect() : Effect::EffectBase(L"pixels", Effect::EffectType::Filter, Effect::MediaType::Video)
  {
    info.name = L"pixels";
    info.folder = L"/tmp";
  }
  std::shared_ptr<Effect::EffectBase> create() override { return nullptr; }
  Effect::EffectBase& scriptEffect() override { return *this; }
  const Plugin::ScriptInformation* scriptInformation() const override { return &info; }
  Effect::EffectItem* findScriptItem(const std::string&) const override { return nullptr; }
  void forEachScriptItem(const std::function<void(const std::string&, Effect::EffectItem&)>&) const override {}
  Plugin::ScriptInformation info;
};

// Wall milliseconds a run; cpuMs: the process's CPU time a run (every thread, the driver's too).
double runAll(Plugin::ScriptPlugin& engine, BenchScriptEffect& effect, const std::string& body, int runs,
              std::uint32_t width, std::uint32_t height, double& cpuMs)
{
  Edit::Scene scene(1, 0);
  auto object = std::make_shared<Edit::Object>(0, 0, 0);
  Render::ObjectContext context;
  context.scene = &scene;
  context.object = object;
  auto image = std::make_shared<Media::ResourceBuffer>(width, height);
  const float red[4] = {1, 0, 0, 1};
  image->clear(red);
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 8);
  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < runs; ++run) {
    auto instance = engine.createEffectInstance(effect, context);
    instance->setObjectBuffer(image);
    instance->executeEffect(body);
    image = instance->takeObjectBuffer();
  }
  // The last run's writes are done when its image can be read.
  Media::CpuAccessBuffer::readTexture(image->texture(), width, height, image->format(), pixels.data(), width * 8);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpuMs = double(std::clock() - cpuStart) * 1e3 / CLOCKS_PER_SEC / runs;
  return seconds * 1e3 / runs;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BODY.lua [RUNS] [WIDTH] [HEIGHT] [ENGINE]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string body = text.str();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  const auto width = std::uint32_t(argc > 3 ? std::atoi(argv[3]) : 640);
  const auto height = std::uint32_t(argc > 4 ? std::atoi(argv[4]) : 360);
  Setting::SettingService::acquire();
  Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
  Media::Direct3DService::acquire();
  Resource::SharedResourceSet::acquire();
  Plugin::ScriptService& service = Plugin::ScriptService::acquire();
  int status = 0;
  try {
    BenchScriptEffect effect;
    for (const char* key : {"luaJIT", "lua"}) {
      if (argc > 5 && std::string(argv[5]) != key)
        continue;
      auto engine = service.findScriptPlugin(key);
      double cpu = 0;
      runAll(*engine, effect, body, 1, width, height, cpu); // library, state and shaders made
      const double wall = runAll(*engine, effect, body, runs, width, height, cpu);
      std::printf("host %s: %.2f ms/run (CPU %.2f ms/run)\n", key, wall, cpu);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  Plugin::ScriptService::release();
  Resource::SharedResourceSet::release();
  Media::Direct3DService::release();
  Setting::SettingService::release();
  return status;
}
