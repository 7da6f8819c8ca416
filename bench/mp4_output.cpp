// The shipped MP4 writer (Plugin/mp4.tvo2): 150 frames of 1080p at 30 fps with a 1 kHz tone,
// handed over as the export does (read-ahead caches, 24-bit frames, float sound), next to ffmpeg
// encoding the same pictures (the same eight frames in turn, read as raw bgr24) and tone with the
// same x264 settings and AAC ("ffmpeg -f rawvideo ... -c:v libx264 -preset veryfast -crf 20 -c:a aac
// -b:a 192k"): x264's work depends on the picture, so both encode the same one. The frames are made
// before the clock runs; what is measured is conversion and encoding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/SharedDibBuffer.h"
#include "Platform/UserFolders.h"
#include "Plugin/Host/ExternalOutputPlugin.h"
#include "Plugin/OutputRenderSource.h"

namespace {
constexpr int kFrames = 150;

Plugin::OutputScene scene()
{
  Plugin::OutputScene s;
  s.width = 1920;
  s.height = 1080;
  s.rate = 30;
  s.scale = 1;
  s.audioRate = 48000;
  s.lastFrame = kFrames - 1;
  return s;
}

// Ready-made frames (a moving gradient) and tone, stored at once on the calling thread.
class ReadySource : public Plugin::OutputRenderSource {
public:
  ReadySource()
  {
    for (int f = 0; f < 8; ++f) {
      auto image = Media::createImageBuffer(88, 1920, 1080);
      for (std::uint32_t y = 0; y < 1080; ++y) {
        std::uint8_t* row = image->row(y);
        for (std::uint32_t x = 0; x < 1920; ++x) {
          row[4 * x] = std::uint8_t(x / 8 + f * 4);
          row[4 * x + 1] = std::uint8_t(y / 5 + f * 2);
          row[4 * x + 2] = std::uint8_t((x + y) / 12);
          row[4 * x + 3] = 255;
        }
      }
      frames_.push_back(image);
    }
  }
  void requestVideo(std::int32_t frame, std::uint32_t, bool, VideoStore store) override
  {
    store(frame, frames_[std::size_t(frame) % frames_.size()]);
  }
  void waitVideo() override {}
  void requestAudio(std::int32_t frame, AudioStore store) override
  {
    Media::AudioBuffer audio(1600, 2);
    for (int i = 0; i < 1600; ++i) {
      const double v = std::sin(2.0 * M_PI * 1000.0 * double(frame * 1600 + i) / 48000.0);
      audio.channel(0)[i] = float(0.5 * v);
      audio.channel(1)[i] = float(-0.25 * v);
    }
    store(frame, audio);
  }
  void waitAudio() override {}

  // The frames as raw bgr24, top row first, for ffmpeg.
  void writeRaw(const std::filesystem::path& file) const
  {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> line(1920 * 3);
    for (const auto& image : frames_)
      for (std::uint32_t y = 0; y < 1080; ++y) {
        const std::uint8_t* row = image->row(y);
        for (std::uint32_t x = 0; x < 1920; ++x)
          for (int c = 0; c < 3; ++c)
            line[3 * x + c] = char(row[4 * x + c]);
        out.write(line.data(), std::streamsize(line.size()));
      }
  }

private:
  std::vector<std::shared_ptr<Media::ImageBuffer>> frames_;
};

void BM_Mp4Writer(benchmark::State& state)
{
  Media::SharedDibBuffer input, output;
  Media::SharedRawAudioBuffer audio;
  Media::SharedDibBuffer::publish(&input, &output);
  Media::SharedRawAudioBuffer::publish(&audio);
  const std::filesystem::path bin = std::filesystem::path(Platform::executablePath()).parent_path();
  Plugin::ExternalOutputPlugin writer((bin / "Plugin" / "mp4.tvo2").wstring());
  ReadySource source;
  Plugin::OutputReadAhead readAhead;
  readAhead.source = &source;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tavrin2-bench-out.mp4";
  for (auto _ : state) {
    Plugin::ExternalOutputFile job(file.wstring(), false, scene(), readAhead, writer);
    if (!job.save()) {
      state.SkipWithError("the export failed");
      break;
    }
    readAhead.video.clear();
    readAhead.audio.clear();
  }
  readAhead.video.stop();
  readAhead.audio.stop();
  readAhead.source = nullptr;
  std::filesystem::remove(file);
  Media::SharedRawAudioBuffer::publish(nullptr);
  Media::SharedDibBuffer::publish(nullptr, nullptr);
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Mp4Ffmpeg(benchmark::State& state)
{
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tavrin2-bench-ffmpeg.mp4";
  const std::filesystem::path raw = std::filesystem::temp_directory_path() / "tavrin2-bench-frames.bgr";
  ReadySource().writeRaw(raw);
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -stream_loop -1 -f rawvideo -pix_fmt bgr24 -s 1920x1080 "
      "-framerate 30 -i '" +
      raw.string() + "' -f lavfi -i sine=frequency=1000:sample_rate=48000 -frames:v " + std::to_string(kFrames) +
      " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac -b:a 192k -shortest '" + file.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
  std::filesystem::remove(file);
  std::filesystem::remove(raw);
  state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Mp4Writer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Mp4Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
} // namespace
