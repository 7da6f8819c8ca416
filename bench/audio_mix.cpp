// Mixing 16 layers of 60 s stereo 48 kHz audio the way the audio render section does it: one
// frame (1600 samples at 30 fps) at a time, each layer's samples copied out of its one-second
// block, mixed with its gains, the frame converted to 16-bit output. The files come from
// bench/audio_mix.sh, which also runs sox and ffmpeg on the same files; TAVRIN2_MIX_DIR names
// their folder (default /tmp/tavrin2-bench-mix).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Effect/Output/OutputEffects.h"
#include "Media/Audio/AudioBuffer.h"
#include "Render/AudioSectionMath.h"

namespace {

constexpr int kLayers = 16;
constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kFps = 30;

// The PCM bytes of a 16-bit stereo WAV file (its "data" chunk); empty when it is not one.
struct WavFile {
  std::vector<char> bytes;
  const char* data = nullptr;
  std::size_t dataBytes = 0;
};

bool readWav(const std::string& path, WavFile& wav)
{
  std::ifstream in(path, std::ios::binary);
  wav.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<char>& b = wav.bytes;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  bool format = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (size > b.size() - body) {
      return false;
    }
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      std::uint16_t tag, channels, bits;
      std::memcpy(&tag, b.data() + body, 2);
      std::memcpy(&channels, b.data() + body + 2, 2);
      std::memcpy(&bits, b.data() + body + 14, 2);
      format = tag == 1 && channels == 2 && bits == 16 && u32(body + 4) == std::uint32_t(kRate);
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      wav.data = b.data() + body;
      wav.dataBytes = size;
      return format;
    }
    at = body + size + (size & 1);
  }
  return false;
}

std::string mixDir()
{
  const char* dir = std::getenv("TAVRIN2_MIX_DIR");
  return dir && *dir ? dir : "/tmp/tavrin2-bench-mix";
}

bool loadLayers(std::vector<WavFile>& files, benchmark::State& state)
{
  files.resize(kLayers);
  for (int i = 0; i < kLayers; ++i) {
    if (!readWav(mixDir() + "/layer" + std::to_string(i) + ".wav", files[std::size_t(i)])) {
      state.SkipWithError("16-bit stereo 48 kHz layer files missing: run bench/audio_mix.sh");
      return false;
    }
  }
  return true;
}

// Gains of layer i: volume and balance vary so that no layer is a plain copy.
Effect::AudioGain layerGainOf(int i)
{
  return Effect::OutputAudioEffect::calcGain({}, 50.0 + 5.0 * i, -40.0 + 5.0 * i, nullptr, nullptr);
}

// The whole road: decode one-second blocks, mix frame by frame, write 16-bit frames.
void DecodeMixEncode16Layers(benchmark::State& state)
{
  std::vector<WavFile> files;
  if (!loadLayers(files, state)) {
    return;
  }
  const std::size_t seconds = files[0].dataBytes / (std::size_t(kRate) * 4);
  Media::AudioBuffer mix, frame;
  Media::RawAudioBuffer out;
  out.formatTag = Media::kWaveFormatPcm;
  out.bitsPerSample = 16;
  out.channels = 2;
  out.blockAlign = 4;
  std::vector<std::unique_ptr<Media::AudioBlockBuffer>> blocks(kLayers);
  std::uint64_t checksum = 0;
  for (auto _ : state) {
    for (std::size_t second = 0; second < seconds; ++second) {
      for (int i = 0; i < kLayers; ++i) {
        const WavFile& f = files[std::size_t(i)];
        blocks[std::size_t(i)] = std::make_unique<Media::AudioBlockBuffer>(
            f.data + second * std::size_t(kRate) * 4, std::size_t(kRate) * 4, Media::kWaveFormatPcm, 16, 2);
      }
      for (std::int32_t k = 0; k < kFps; ++k) {
        const std::int64_t f = std::int64_t(second) * kFps + k;
        const std::int64_t first = Render::firstSampleOfFrame(kRate, f, kFps, 1);
        const auto count = std::uint32_t(Render::firstSampleOfFrame(kRate, f + 1, kFps, 1) - first);
        mix.allocate(count, 2);
        mix.clear();
        const auto offset = std::uint32_t(first - std::int64_t(second) * kRate);
        for (int i = 0; i < kLayers; ++i) {
          frame.allocate(count, 2);
          frame.copyFrom(0, *blocks[std::size_t(i)], offset, offset + count);
          Effect::OutputAudioEffect::mixInto(mix, frame, layerGainOf(i));
        }
        mix.convertTo(out);
        checksum += reinterpret_cast<const std::uint16_t*>(out.data.data)[0];
      }
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["seconds of audio"] = double(seconds);
  state.counters["x realtime"] =
      benchmark::Counter(double(seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeMixEncode16Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mix alone: 16 decoded one-second blocks, mixed into 1800 frames.
void Mix16LayersOnly(benchmark::State& state)
{
  std::vector<WavFile> files;
  if (!loadLayers(files, state)) {
    return;
  }
  std::vector<std::unique_ptr<Media::AudioBuffer>> sources;
  for (const WavFile& f : files) {
    const Media::AudioBlockBuffer block(f.data, std::size_t(kRate / kFps) * 4, Media::kWaveFormatPcm, 16, 2);
    sources.push_back(block.clone());
  }
  Media::AudioBuffer mix(std::uint32_t(kRate / kFps), 2);
  for (auto _ : state) {
    for (int f = 0; f < 60 * kFps; ++f) {
      mix.clear();
      for (int i = 0; i < kLayers; ++i) {
        Effect::OutputAudioEffect::mixInto(mix, *sources[std::size_t(i)], layerGainOf(i));
      }
      benchmark::DoNotOptimize(mix.channel(0)[0]);
    }
  }
  state.counters["x realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Mix16LayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
