// Saving and loading a project of 10,000 objects (figure input, standard output, one filter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Setting/SettingService.h"
#include "System/Text.h"

namespace {

struct Services {
  Services()
  {
    Setting::SettingService::acquire();
    Effect::EffectService::acquire();
  }
  ~Services()
  {
    Effect::EffectService::release();
    Setting::SettingService::release();
  }
};

std::wstring benchPath(const char* name)
{
  return System::utf8ToWide((std::filesystem::temp_directory_path() / name).string());
}

void fill(Edit::Project& project, int count)
{
  auto scene = project.getOrCreateScene(0);
  auto& filter = Effect::EffectService::Get()->findEffect(L"座標");
  for (int i = 0; i < count; ++i) {
    const int layer = i % 100;
    const int start = (i / 100) * 100;
    auto object = scene->createLayerObject(L"図形", layer, start, start + 89);
    object->insertSection(start + 30);
    object->setFilterEffect(filter);
    Edit::EffectManager::setItemSectionCount(*object->chain.back(), object->sectionCount());
  }
  scene->updateLayers();
}

void SaveTenThousandObjects(benchmark::State& state)
{
  Services services;
  Edit::Project project;
  fill(project, 10000);
  const std::wstring path = benchPath("tavrin2-bench-save.tvp2");
  for (auto _ : state)
    project.saveProjectFile(path);
  std::error_code error;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(System::wideToUtf8(path), error));
  std::filesystem::remove(System::wideToUtf8(path), error);
}
BENCHMARK(SaveTenThousandObjects)->Unit(benchmark::kMillisecond);

void LoadTenThousandObjects(benchmark::State& state)
{
  Services services;
  const std::wstring path = benchPath("tavrin2-bench-load.tvp2");
  {
    Edit::Project project;
    fill(project, 10000);
    project.saveProjectFile(path);
  }
  for (auto _ : state) {
    Edit::Project project;
    benchmark::DoNotOptimize(project.loadProjectFile(path));
  }
  std::error_code error;
  std::filesystem::remove(System::wideToUtf8(path), error);
}
BENCHMARK(LoadTenThousandObjects)->Unit(benchmark::kMillisecond);

} // namespace
