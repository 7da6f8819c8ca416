// Auto backup of a project of 10,000 objects while edits stream in: the time the UI thread spends
// in one tick (what it changes without the lock is taken; the writer thread writes the layers and
// objects, syncs and renames), next to a plain save of the same project.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchProject.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "Undo/UndoService.h"

namespace {

struct Services {
  Services()
  {
    // A settings folder of its own: the user's settings and backups stay untouched.
    folder = std::filesystem::temp_directory_path() / "tavrin2-bench-backup";
    std::filesystem::create_directories(folder / "out");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    System::FileName::initializeVariableList();
    Setting::SettingService::acquire();
    Effect::EffectService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    fill(10000);
  }
  ~Services()
  {
    Edit::EditService::release();
    Undo::UndoService::release();
    Effect::EffectService::release();
    Setting::SettingService::release();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  void fill(int count)
  {
    Edit::UpdateSection section(*edit);
    Bench::fillScene(*edit->getCurrentScene(), count);
  }

  // One edit as the timeline makes it: an object moved by a frame in its own section.
  void editOnce()
  {
    Edit::UpdateSection section(*edit);
    auto& object = *edit->getCurrentScene()->getLayerEntry(step % 100).objects[0];
    object.startFrame += (step++ & 1) ? 1 : -1;
  }

  std::filesystem::path folder;
  Edit::EditService* edit = nullptr;
  int step = 0;
  int backup = 0;
};

Services& services()
{
  static Services s;
  return s;
}

void AutoBackupTickOnTheUiThread(benchmark::State& state)
{
  Services& s = services();
  auto& backups = s.edit->getBackupHistory();
  backups.makeName = [&s](const std::wstring& name) {
    return System::File::fromNativePath((s.folder / "out").string()) + L"/" + name + L"_2024-01-01_00-00-00-" +
           std::to_wstring(s.backup++) + L".tvp2";
  };
  for (auto _ : state) {
    state.PauseTiming();
    backups.waitForWriter();
    s.editOnce();
    state.ResumeTiming();
    backups.autoBackupProject();
  }
  backups.waitForWriter();
}
// A fixed count: each iteration also waits (untimed) for the writer, some 40 ms.
BENCHMARK(AutoBackupTickOnTheUiThread)->Unit(benchmark::kMillisecond)->Iterations(50);

void PlainSave(benchmark::State& state)
{
  Services& s = services();
  const std::wstring path = System::File::fromNativePath((s.folder / "plain.tvp2").string());
  for (auto _ : state) {
    state.PauseTiming();
    s.editOnce();
    state.ResumeTiming();
    s.edit->saveProject(path, true);
  }
}
BENCHMARK(PlainSave)->Unit(benchmark::kMillisecond);

} // namespace
