// Decoding 150 frames of 1080p MJPEG and MPEG-4 AVIs and an H.264 MP4 (the shipped input plug-in)
// through the input service, read in order and
// from the last frame backwards (every read walking back to its key frame), next to ffmpeg's own
// single-threaded decode of the same files to BGRA ("ffmpeg -threads 1 -i FILE -pix_fmt bgra -f
// null -"). The files are made by ffmpeg once in the build folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchMedia.h"
#include "Media/Image/ImageBuffer.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"

namespace {
constexpr int kFrames = 150;

std::filesystem::path mediaFile(const std::string& name, const std::string& codec)
{
  // The build folder is the one above the program's own.
  const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bench-media";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / name;
  if (!std::filesystem::exists(file)) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "testsrc2=size=1920x1080:rate=30 -frames:v " +
                                std::to_string(kFrames) + " " + codec + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot make %s\n", file.c_str());
    }
  }
  return file;
}

const std::filesystem::path& mjpeg()
{
  static const auto f = mediaFile("bench-mjpeg-1080p.avi", "-c:v mjpeg -q:v 3");
  return f;
}
const std::filesystem::path& mpeg4()
{
  static const auto f = mediaFile("bench-mpeg4-1080p.avi", "-c:v mpeg4 -q:v 3");
  return f;
}

// H.264 with B-frames in MP4, read through the shipped input plug-in.
const std::filesystem::path& h264()
{
  static const auto f = mediaFile("bench-h264-1080p.mp4", "-c:v libx264 -preset veryfast -g 30 -bf 3 -pix_fmt yuv420p");
  return f;
}

void readFrames(benchmark::State& state, const std::filesystem::path& path, bool backward)
{
  Bench::InputServices services;
  for (auto _ : state) {
    // A fresh open every round: no decoder state carries over.
    Plugin::InputService::require().closeAllFiles();
    auto file = Plugin::InputService::require().getInputFile(path.wstring(), 1);
    if (!file) {
      state.SkipWithError("the file does not open");
      return;
    }
    for (int i = 0; i < kFrames; ++i) {
      auto image = file->readVideo(backward ? kFrames - 1 - i : i);
      benchmark::DoNotOptimize(image.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// Frames far apart in descending order: every read seeks back to a key frame and decodes forward.
void seekBackward(benchmark::State& state, const std::filesystem::path& path)
{
  Bench::InputServices services;
  const int frames[] = {140, 100, 61, 23};
  for (auto _ : state) {
    state.PauseTiming();
    Plugin::InputService::require().closeAllFiles();
    auto file = Plugin::InputService::require().getInputFile(path.wstring(), 1);
    if (!file) {
      state.SkipWithError("the file does not open");
      return;
    }
    benchmark::DoNotOptimize(file->readVideo(149).get());
    state.ResumeTiming();
    for (int frame : frames) {
      benchmark::DoNotOptimize(file->readVideo(frame).get());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(std::size(frames)));
}

void ffmpegDecode(benchmark::State& state, const std::filesystem::path& path)
{
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i '" + path.string() + "' -pix_fmt bgra -f null -";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MjpegSequential(benchmark::State& state) { readFrames(state, mjpeg(), false); }
void BM_MjpegBackward(benchmark::State& state) { readFrames(state, mjpeg(), true); }
void BM_MjpegFfmpeg(benchmark::State& state) { ffmpegDecode(state, mjpeg()); }
void BM_Mpeg4Sequential(benchmark::State& state) { readFrames(state, mpeg4(), false); }
void BM_Mpeg4Backward(benchmark::State& state) { readFrames(state, mpeg4(), true); }
void BM_Mpeg4Ffmpeg(benchmark::State& state) { ffmpegDecode(state, mpeg4()); }

void BM_H264Sequential(benchmark::State& state) { readFrames(state, h264(), false); }
void BM_H264Ffmpeg(benchmark::State& state) { ffmpegDecode(state, h264()); }
void BM_H264SeekBackward(benchmark::State& state) { seekBackward(state, h264()); }

BENCHMARK(BM_MjpegSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MjpegFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MjpegBackward)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mpeg4Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mpeg4Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mpeg4Backward)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_H264Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_H264Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_H264SeekBackward)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace
