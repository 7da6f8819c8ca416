// The cross-fade's pass on a 1920 x 1080 RGBA16F frame: the blend of the before image over the
// frame by the factor (what シーンチェンジ draws), next to one pass that reads both images and
// writes the frame whole without blending, and a plain copy pass as the floor. On the software
// rasterizer a texel load costs more than the blend's read of the frame, so the one pass is the
// slower road.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "BenchGpu.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace {
constexpr std::uint32_t W = 1920, H = 1080;
using Bench::gpu;

constexpr const char* kTwoSources = R"(
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
cbuffer constant0 : register(b0) { float4 factor; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 before = texture0.Load(int3(pos.xy, 0));
  float4 after = texture1.Load(int3(pos.xy, 0));
  return mad(factor, after - before, before);
}
)";

// A 1080p source image and the frame a pass draws it into.
struct Pass {
  std::shared_ptr<Media::ResourceBuffer> before = (gpu(), Media::ResourceBuffer::create(W, H, 10));
  Media::RenderBuffer frame{10};
  Pass() { frame.createTexture2D(W, H); }
};

void FadeBlend(benchmark::State& state)
{
  Pass p;
  auto& [before, frame] = p;
  auto& set = *Resource::SharedResourceSet::Get();
  const float f[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  set.shaders().copy.drawSourceBlendToRenderBuffer(frame, *before, set.blends().get(21), f);
  glFinish();
  for (auto _ : state) {
    set.shaders().copy.drawSourceBlendToRenderBuffer(frame, *before, set.blends().get(21), f);
    glFinish();
  }
}

void FadeTwoSources(benchmark::State& state)
{
  Pass p;
  auto& [before, frame] = p;
  auto after = Media::ResourceBuffer::create(W, H, 10);
  Media::PixelShader shader;
  shader.loadFromSource("crossFadeTwoSources", kTwoSources, "main");
  Media::ConstantBufferCommon constants;
  Media::ConstantBufferCommon::create(constants, nullptr, 16);
  const float f[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  constants.update(f);
  const auto pass = [&] {
    glBindTextureUnit(1, after->getShaderResourceView());
    shader.drawSourceConstantToRenderBuffer(frame, *before, &constants, nullptr);
    glBindTextureUnit(1, 0);
    glFinish();
  };
  pass();
  for (auto _ : state)
    pass();
}

void Copy(benchmark::State& state)
{
  Pass p;
  auto& [before, frame] = p;
  auto& set = *Resource::SharedResourceSet::Get();
  set.shaders().copy.drawSourceToRenderBuffer(frame, *before);
  glFinish();
  for (auto _ : state) {
    set.shaders().copy.drawSourceToRenderBuffer(frame, *before);
    glFinish();
  }
}
} // namespace

BENCHMARK(FadeBlend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FadeTwoSources)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Copy)->Unit(benchmark::kMillisecond)->UseRealTime();
