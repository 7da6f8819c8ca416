// One 640 x 360 image drawn turned into a 1920 x 1080 RGBA16F frame by the object shaders, by how
// they sample (0: the footprint test per pixel, 1: what the drawing code chooses for the placement)
// and whether the set is the blend mode's own (1) or reads the mode from the constants (0); then
// the blend mode and the scale in percent. CameraDraw: the same image under a camera (turned, at
// 1.8 texels a pixel) through the depth set of mode 0 with the footprint test per pixel (0), with
// the sample counts the drawing code fixes for it (1) or without the test's branch of one sample
// (2); with or without emptying the scene's buffers before each draw.
#include <benchmark/benchmark.h>

#include <cstring>
#include <epoxy/gl.h>
#include <memory>

#include "BenchGpu.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/Matrix.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Render/ControlMatrices.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace {
constexpr std::uint32_t W = 1920, H = 1080;

using Bench::gpu;

std::shared_ptr<Media::ResourceBuffer> greenImage()
{
  auto image = Media::ResourceBuffer::create(640, 360, 10);
  const float colour[4] = {0.3f, 0.4f, 0.2f, 0.8f};
  image->clear(colour);
  return image;
}

void greyFrame(Media::RenderBuffer& frame)
{
  frame.createTexture2D(W, H);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  frame.clear(grey);
}

// Draws the image's quad with what is bound and waits for the rasterizer.
void finishQuad(Media::Direct3DService& d3d)
{
  Media::VertexListQuadPosUvCommon::getQuad(640, 360).draw();
  d3d.clearPixelShaderResources(0, 2);
  d3d.unbindRenderTargets();
  glFinish();
}

template <typename Draw>
void timeDraws(benchmark::State& state, const Draw& draw)
{
  draw(); // the rasterizer compiles the shader on its first draw
  for (auto _ : state)
    draw();
}

// The object constants, the first sampler, blend and rasterizer states.
void bindStates(Resource::SharedResourceSet& set)
{
  set.shaders().objectConstants.bind(0);
  set.samplers().get(0)->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(0)->bind();
}

void ObjectDraw(benchmark::State& state)
{
  Media::Direct3DService& d3d = gpu();
  auto& set = Resource::SharedResourceSet::require();
  const bool chosen = state.range(0) != 0;
  const bool own = state.range(1) != 0;
  const int blend = int(state.range(2));
  const float scale = float(state.range(3)) / 100;
  auto image = greenImage();
  Media::RenderBuffer frame(10);
  greyFrame(frame);
  auto under = frame.createResourceBuffer(true);
  Media::Float4x4 screen;
  screen.m[0][0] = 2.0f / W;
  screen.m[1][1] = -2.0f / H;
  screen.m[3][3] = 1;
  const Media::Float4x4 placement = Media::scaling(scale, scale, 1) * Media::rotationZ(0.3f) * screen;
  Shader::ObjectConstants k{};
  const Media::ObjectSampling sampling =
      chosen ? Effect::OutputShaderEffect::chooseSampling(placement, 640, 360, float(W), float(H), k)
             : Media::ObjectSampling::Footprint;
  const Media::Float4x4 m = Media::transpose(placement);
  std::memcpy(k.projection, m.m, sizeof k.projection);
  k.alpha = 1;
  k.blend = blend;
  set.shaders().objectConstants.update(&k);
  const auto draw = [&] {
    bindStates(set);
    d3d.setRenderBufferTarget(frame);
    Media::bindTexturedShaderFor(sampling, own ? blend : -1);
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
    if (blend != 0)
      d3d.setPixelShaderResource(1, under->getShaderResourceView());
    finishQuad(d3d);
  };
  timeDraws(state, draw);
}

void CameraDraw(benchmark::State& state)
{
  Media::Direct3DService& d3d = gpu();
  auto& set = Resource::SharedResourceSet::require();
  auto image = greenImage();
  Media::RenderBuffer frame(10);
  greyFrame(frame);
  const float focal = 1000;
  const Media::Float4x4 placement =
      Media::rotationY(0.3f) * Media::translation(0, 0, 1800) * Render::cameraProjection(focal, W, H);
  std::int32_t samples[2] = {0, 0};
  Media::ObjectSampling sampling =
      Effect::OutputShaderEffect::choosePerspectiveSampling(placement, 640, 360, float(W), float(H), samples);
  if (state.range(0) != 1)
    sampling = state.range(0) == 0 ? Media::ObjectSampling::Footprint : Media::ObjectSampling::Multiple;
  else if (sampling != Media::ObjectSampling::Counts)
    state.SkipWithError("the placement has no fixed counts");
  Shader::ObjectConstants k{};
  const Media::Float4x4 m = Media::transpose(placement);
  std::memcpy(k.projection, m.m, sizeof k.projection);
  k.alpha = 1;
  set.shaders().objectConstants.update(&k);
  const auto draw = [&] {
    if (state.range(1))
      frame.clearSceneDepth();
    bindStates(set);
    Effect::OutputShaderEffect::bindSceneWithDepth(frame);
    Media::bindTexturedDepthShaderFor(sampling, 0, samples[0], samples[1]);
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
    finishQuad(d3d);
  };
  timeDraws(state, draw);
}
} // namespace

BENCHMARK(CameraDraw)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"sampling", "clear"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(ObjectDraw)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 3}, {100, 50}})
    ->ArgNames({"chosen", "own", "mode", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
