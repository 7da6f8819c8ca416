// One 1920x1080 frame through Media::PngEncoder, as the PNG writers hand it over (premultiplied
// B8G8R8A8, its alpha kept even where opaque): a transparent frame with one white disc (the export
// bench's scene), an opaque gradient with squares, and the gradient with noise in its low bits (a
// camera picture). The counter "bytes" is the file's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Media/Image/ImageService.h"
#include "Media/Image/PngEncoder.h"

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

std::vector<std::uint8_t> makeFrame(int kind)
{
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
      if (kind == 0) {
        const int dx = int(x) - 960, dy = int(y) - 540;
        const std::uint8_t v = dx * dx + dy * dy < 100 * 100 ? 255 : 0;
        p[0] = p[1] = p[2] = p[3] = v;
        continue;
      }
      p[0] = std::uint8_t(x * 255 / kWidth);
      p[1] = std::uint8_t(y * 255 / kHeight);
      p[2] = ((x / 64 + y / 64) & 1) ? 200 : 30;
      p[3] = 255;
      if (kind == 2)
        for (int k = 0; k < 3; ++k)
          p[k] ^= std::uint8_t(random() & 7);
    }
  return pixels;
}

void encode(benchmark::State& state)
{
  const std::vector<std::uint8_t> pixels = makeFrame(int(state.range(0)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    Media::PngEncoder::encode(pixels.data(), kWidth, kHeight, kWidth * 4, Media::ImageService::kPremultipliedBgra, out,
                              nullptr, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
  state.SetLabel(state.range(0) == 0 ? "transparent disc" : state.range(0) == 1 ? "gradient" : "noisy gradient");
}
BENCHMARK(encode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
