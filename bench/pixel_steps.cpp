// The CPU steps of the scripts' pixel access over a 640 x 360 object at each vector width (the
// argument: 0 scalar, 1 AVX2, 2 AVX-512; widths the machine lacks are skipped): the read copy's
// 16-bit rows made straight 8-bit, and the same after opaque colour words were kept for every
// pixel (the words made 16-bit first).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchGpu.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"

namespace {
constexpr std::uint32_t W = 640, H = 360;

using Bench::gpu;

bool useWidth(benchmark::State& state)
{
  const auto width = Media::VectorWidth(state.range(0));
  Media::limitVectorWidth(Media::VectorWidth::Avx512);
  if (width > Media::vectorWidth()) {
    state.SkipWithError("the machine has no such width");
    return false;
  }
  Media::limitVectorWidth(width);
  return true;
}

void StraightRows(benchmark::State& state)
{
  if (!useWidth(state))
    return;
  // Opaque orange, as the bench scripts' object.
  std::vector<std::uint16_t> half(std::size_t(W) * H * 4);
  for (std::size_t i = 0; i < half.size(); i += 4) {
    half[i] = 0x3C00;
    half[i + 1] = 0x3800;
    half[i + 2] = 0;
    half[i + 3] = 0x3C00;
  }
  Media::ImageBuffer straight(Media::FORMAT_B8G8R8A8_UNORM);
  straight.allocate(W, H, W * 4);
  for (auto _ : state) {
    Media::convertHalfRowsHere(reinterpret_cast<const std::uint8_t*>(half.data()), W * 8, straight.row(0),
                               straight.pitch(), W, H, Media::HalfTo8::Straight, true);
    benchmark::DoNotOptimize(straight.row(0));
  }
  Media::limitVectorWidth(Media::VectorWidth::Avx512);
}

void WordsThenStraightRows(benchmark::State& state)
{
  gpu();
  if (!useWidth(state))
    return;
  auto image = std::make_shared<Media::ResourceBuffer>(W, H);
  const float red[4] = {1, 0, 0, 1};
  image->clear(red);
  Media::ImageBuffer straight(Media::FORMAT_B8G8R8A8_UNORM);
  straight.allocate(W, H, W * 4);
  Media::PixelCpuImage copy;
  for (auto _ : state) {
    state.PauseTiming();
    copy.load(image);
    copy.writable();
    std::uint32_t* words = copy.colourWords();
    for (std::uint32_t i = 0; i < W * H; ++i)
      words[i] = 0x1000000u | (i * 2654435761u >> 8);
    for (std::uint32_t y = 0; y < H; ++y)
      copy.colourRows()[y] = 1;
    state.ResumeTiming();
    copy.straightInto(straight);
    benchmark::DoNotOptimize(straight.row(0));
    state.PauseTiming();
    copy.release();
    state.ResumeTiming();
  }
  Media::limitVectorWidth(Media::VectorWidth::Avx512);
}

} // namespace

BENCHMARK(StraightRows)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(WordsThenStraightRows)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
