// Figure images as the figure input makes them: a built-in outline and a filled star at 1000 x
// 1000, a 200-path SVG document recoloured and drawn at 1000 x 1000, and a circle wipe mask of a
// 1920 x 1080 frame. Each includes the upload into a GPU image and a finish of the GPU work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <epoxy/gl.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchGpu.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/SvgDocument.h"
#include "Resource/FigureImage.h"
#include "Resource/SharedResourceSet.h"
#include "Resource/TransitionResource.h"

namespace {

using Bench::gpu;

const Resource::FigureColor kColor{1, 0.5f, 0, 1};

void Figure(benchmark::State& state, int index, float line)
{
  gpu();
  for (auto _ : state) {
    auto image = Resource::createFigureImage(index, {1920, 1080}, 1000, 1000, kColor, line, false);
    glFinish();
    benchmark::DoNotOptimize(image);
  }
}

// 200 random triangles and curves in one colour (so the document is recoloured).
std::wstring svgFile()
{
  static const std::string path = [] {
    const std::string p = "/tmp/tavrin2-bench-figure.svg";
    std::ofstream out(p);
    out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 1000' width='1000' height='1000'>";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> at(0, 1000);
    for (int i = 0; i < 200; ++i)
      out << "<path fill='#336699' d='M" << at(random) << " " << at(random) << " Q" << at(random) << " " << at(random)
          << " " << at(random) << " " << at(random) << " L" << at(random) << " " << at(random) << " Z'/>";
    out << "</svg>";
    return p;
  }();
  return std::wstring(path.begin(), path.end());
}

void Svg(benchmark::State& state)
{
  gpu();
  const std::wstring path = svgFile();
  for (auto _ : state) {
    auto image = Media::renderSvgFile(path, 1000, 1000, kColor);
    glFinish();
    if (!image)
      state.SkipWithError("svg not drawn");
    benchmark::DoNotOptimize(image);
  }
}

// The library's share of it: the document read once, then only librsvg's parse and drawing into
// a CPU image of the same size (no tree edit, no upload).
void SvgLibraryOnly(benchmark::State& state)
{
  Media::SvgDocument document(svgFile());
  std::vector<unsigned char> pixels(std::size_t(1000) * 1000 * 4);
  for (auto _ : state) {
    document.render(1000, 1000, pixels.data(), 4000);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void CircleWipe(benchmark::State& state)
{
  gpu();
  const auto& wipe = Resource::TransitionResource::getTransitions().at(0);
  for (auto _ : state) {
    auto image = Resource::createTransitionImage(wipe, 1920, 1080, 0.5f, 0, false);
    glFinish();
    benchmark::DoNotOptimize(image);
  }
}

} // namespace

BENCHMARK_CAPTURE(Figure, CircleOutline, 1, 20.0f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Figure, StarFilled, 6, 4000.0f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Svg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SvgLibraryOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CircleWipe)->Unit(benchmark::kMillisecond)->UseRealTime();
