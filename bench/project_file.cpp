// Saving and loading a project of 10,000 objects (figure input, standard output, one filter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchProject.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Setting/SettingService.h"
#include "System/Text.h"

namespace {

// Keeps the setting and effect services acquired for one benchmark's scope; the destructor
// releases them in reverse order of acquisition.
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

void fill(Edit::Project& project, int count) { Bench::fillScene(*project.getOrCreateScene(0), count); }

void SaveTenThousandObjects(benchmark::State& state)
{
  // Declared before the project, so it is destroyed after it and the services outlive the objects.
  Services services;
  Edit::Project project;
  fill(project, 10000);
  const std::wstring path = benchPath("tavrin2-bench-save.tvp2");
  for (auto _ : state)
    project.saveProjectFile(path);
  std::error_code error;
  // The error_code overload doesn't throw: if the size can't be read, it returns uintmax_t(-1) and
  // the counter shows about 1.8e19.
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
    // A new project each pass keeps loads from piling up in one; its construction and destruction
    // are timed too.
    Edit::Project project;
    benchmark::DoNotOptimize(project.loadProjectFile(path));
  }
  std::error_code error;
  std::filesystem::remove(System::wideToUtf8(path), error);
}
BENCHMARK(LoadTenThousandObjects)->Unit(benchmark::kMillisecond);

} // namespace
