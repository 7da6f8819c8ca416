// A script shader pass over a 1920 x 1080 object (an animation script inverting its image with
// obj.pixelshader, object in and out: lock, state, Lua call, the private copy of the input and the
// pass) against the same shader run the way a built-in filter runs its pass (one full-screen draw
// from the image into a new one). Each iteration ends with a finish of the GPU work.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "BenchGpu.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Script/ScriptEffects.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

const char* const kShader = "Texture2D src;\n"
                            "float4 invert(float4 pos : SV_Position) : SV_Target {\n"
                            "  float4 c = src.Load(int3(pos.xy, 0));\n"
                            "  return float4(c.a - c.rgb, c.a);\n"
                            "}\n";

using Bench::gpu;

void ScriptShaderPass(benchmark::State& state)
{
  gpu();
  Plugin::ScriptService::acquire();
  {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"invert");
    effect->loadScript({L"invert", std::string("--[[pixelshader@invert:\n") + kShader +
                                       "]]\nobj.pixelshader(\"invert\", \"object\", \"object\")\n"},
                       L"/tmp", nullptr, nullptr);
    Edit::Scene scene(1, 0);
    Render::ObjectContext context;
    context.scene = &scene;
    context.object = std::make_shared<Edit::Object>(0, 0, 59);
    std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(W, H, 10);
    image = effect->filterVideo(image, context); // compiles the shader
    glFinish();
    for (auto _ : state) {
      image = effect->filterVideo(image, context);
      glFinish();
    }
    if (!image)
      state.SkipWithError("the script failed");
  }
  Plugin::ScriptService::release();
}

void BuiltInPass(benchmark::State& state)
{
  gpu();
  Media::PixelShader shader;
  shader.loadFromSource("invert.hlsl", kShader, "invert");
  std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(W, H, 10);
  glFinish();
  for (auto _ : state) {
    std::shared_ptr<Media::ResourceBuffer> out = Media::ResourceBuffer::create(W, H, image->format());
    shader.drawSourceConstant(*out, *image, nullptr, nullptr);
    image = std::move(out);
    glFinish();
  }
}

} // namespace

BENCHMARK(ScriptShaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BuiltInPass)->Unit(benchmark::kMillisecond);
