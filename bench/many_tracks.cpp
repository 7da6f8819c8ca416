// Opening an MP4 whose header lists one second of AAC sound 1, 10, 100 and 900 times through the
// input service (the shipped input plug-in) and reading its sound: the time, and how far the
// resident memory of the process rises above its size before the open ("peak_MB", the kernel's
// high-water mark set back before each round). The files are made by ffmpeg once in the build
// folder (the track is encoded once and copied).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#include "BenchMedia.h"
#include "Media/Audio/AudioBuffer.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"

namespace {

std::filesystem::path folder()
{
  // The build folder is the one above the program's own.
  const std::filesystem::path f =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bench-media";
  std::filesystem::create_directories(f);
  return f;
}

bool ffmpeg(const std::string& arguments)
{
  return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments).c_str()) == 0;
}

std::filesystem::path tracksFile(int tracks)
{
  const std::filesystem::path one = folder() / "bench-aac-1s.m4a";
  const std::filesystem::path file = folder() / ("bench-aac-tracks-" + std::to_string(tracks) + ".mp4");
  if (!std::filesystem::exists(one)) {
    ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a aac '" + one.string() + "'");
  }
  if (!std::filesystem::exists(file)) {
    std::string maps;
    for (int i = 0; i < tracks; ++i) {
      maps += "-map 0:a ";
    }
    ffmpeg("-i '" + one.string() + "' " + maps + "-c copy '" + file.string() + "'");
  }
  return file;
}

bool openAndRead(const std::filesystem::path& path)
{
  auto file = Plugin::InputService::require().getInputFile(path.wstring(), 2);
  if (!file || !file->readAudio(0)) {
    return false;
  }
  Plugin::InputService::require().closeAllFiles();
  return true;
}

void BM_OpenManyTracks(benchmark::State& state)
{
  const std::filesystem::path path = tracksFile(int(state.range(0)));
  Bench::InputServices services;
  // The first open loads the libraries.
  if (!openAndRead(tracksFile(1))) {
    state.SkipWithError("the file does not open");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const long before = Bench::statusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
    if (!openAndRead(path)) {
      state.SkipWithError("the file does not open");
      return;
    }
    state.PauseTiming();
    peak = std::max(peak, Bench::statusKb("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = double(peak) / 1024;
}

BENCHMARK(BM_OpenManyTracks)->Arg(1)->Arg(10)->Arg(100)->Arg(900)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
