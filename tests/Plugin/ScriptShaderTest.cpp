// The shaders of a script: declared in its text, compiled once per script effect, run on named
// buffers by obj.pixelshader and obj.computeshader.
#include <gtest/gtest.h>

#include <cmath>

#include "Effect/Script/ScriptEffects.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Gpu/NoiseTexture.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Render/ResourceCache.h"
#include "Resource/SharedResourceSet.h"
#include "ScriptTestSupport.h"
#include "TestSupport.h"

namespace {

using GpuTest::Pixel;

// The object image sampled and drawn back inverted.
#define INVERT_SHADER                                                                                                  \
  "--[[pixelshader@invert:\n"                                                                                          \
  "Texture2D src;\n"                                                                                                   \
  "float4 invert(float4 pos : SV_Position) : SV_Target {\n"                                                            \
  "  float4 c = src.Load(int3(pos.xy, 0));\n"                                                                          \
  "  return float4(c.a - c.rgb, c.a);\n"                                                                               \
  "}\n"                                                                                                                \
  "]]\n"
const char* const kInvertShader = INVERT_SHADER;

class ScriptShader : public ::testing::Test {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    GpuTest::service();
    f.context.resources = &cache;
  }
  void TearDown() override { Plugin::ScriptService::release(); }

  // A script filter whose text declares the shaders (its header is read as a registry reads it).
  std::shared_ptr<Effect::ScriptFilter> filter(const std::string& text)
  {
    auto effect = std::make_shared<Effect::ScriptFilter>(L"shade");
    effect->loadScript({L"shade", text}, L"/tmp", nullptr, nullptr);
    return effect;
  }
  // Runs a body on the filter with the image as "object"; the error text, or empty.
  std::string run(Effect::ScriptFilter& effect, const std::string& body, std::shared_ptr<Media::ResourceBuffer>& image)
  {
    try {
      image = effect.runScript(body, image, f.context);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  ScriptTest::ObjectFixture f;
  Render::ResourceCache cache{1 << 24};
};

void expectPixels(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected, const char* what,
                  float tolerance = 0.002f)
{
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i)
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(actual[i][c], expected[i][c], tolerance) << what << ": pixel " << i << " channel " << c;
}

const std::vector<Pixel> kImage = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.5f, 0.25f, 0.0f, 0.5f}, {0, 0, 0, 0},
                                   {0.9f, 0.8f, 0.7f, 1.0f}, {0.2f, 0.2f, 0.2f, 0.25f}, {1, 1, 1, 1}};

} // namespace

// The script as a user writes it: the object image sampled and drawn back into itself.
TEST_F(ScriptShader, InvertShaderRewritesEveryPixelOfTheObject)
{
  auto effect = filter(std::string(kInvertShader) + "obj.pixelshader(\"invert\", \"object\", \"object\")\n");
  std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(3, 2, kImage);
  TestSupport::LogCapture log;
  image = effect->filterVideo(image, f.context);
  ASSERT_TRUE(image);
  EXPECT_TRUE(log.at("WARN").empty() && log.at("SCRIPT").empty());
  std::vector<Pixel> expected;
  for (const Pixel& p : kImage)
    expected.push_back({p[3] - p[0], p[3] - p[1], p[3] - p[2], p[3]});
  expectPixels(GpuTest::readPixels(*image), expected, "inverted");
}

// Inputs take texture units in list order; textures without register() get units of their own;
// a name that finds nothing is logged and the inputs after it move down.
TEST_F(ScriptShader, InputsBindInListOrderAndConstantsFillWholeFloat4s)
{
  auto effect = filter("--[[pixelshader@mix:\n"
                       "Texture2D a; Texture2D b;\n"
                       "float4 mix(float4 pos : SV_Position) : SV_Target {\n"
                       "  int3 p = int3(pos.xy, 0); return a.Load(p) + 2 * b.Load(p); }\n"
                       "]]\n"
                       "--[[pixelshader@blocks:\n"
                       "cbuffer k : register(b0) { float4 first; float4 second; };\n"
                       "float4 blocks(float4 pos : SV_Position) : SV_Target { return first + second * 10; }\n"
                       "]]\n"
                       "--[[pixelshader@packed:\n"
                       "cbuffer k { float x; float2 y; float z; };\n"
                       "float4 packed(float4 pos : SV_Position) : SV_Target { return float4(x, y, z); }\n"
                       "]]\n"
                       "--[[pixelshader@random:\n"
                       "Texture2D noise;\n"
                       "float4 random(float4 pos : SV_Position) : SV_Target {\n"
                       "  return float4(noise.Load(int3(pos.xy, 0)).r, 0, 0, 1); }\n"
                       "]]\n");
  const std::vector<Pixel> object = {{0.1f, 0, 0, 0.1f}, {0.2f, 0, 0, 0.2f}};
  const std::vector<Pixel> temp = {{0, 0.1f, 0, 0.1f}, {0, 0.2f, 0, 0.2f}};
  cache.insert("tempbuffer", GpuTest::makeBuffer(2, 1, temp), 2);
  cache.insert("cache:out", GpuTest::makeBuffer(2, 1, {{1, 1, 1, 1}, {1, 1, 1, 1}}), 2);
  std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(2, 1, object);
  TestSupport::LogCapture log;
  ASSERT_EQ(run(*effect, "obj.pixelshader('mix', 'cache:out', {'object', 'cache:none', 'tempbuffer'})", image), "");
  ASSERT_EQ(log.at("SCRIPT").size(), 1u);
  EXPECT_EQ(log.at("SCRIPT")[0].text, "invalid buffer type. name=cache:none");
  EXPECT_EQ(log.at("SCRIPT")[0].place, "shade");
  expectPixels(GpuTest::readPixels(*cache.find("cache:out")), {{0.1f, 0.2f, 0, 0.3f}, {0.2f, 0.4f, 0, 0.6f}},
               "object + 2 x tempbuffer");

  // Five numbers make two float4s, the last three zero.
  ASSERT_EQ(run(*effect, "obj.pixelshader('blocks', 'object', nil, {0.1, 0.2, 0.3, 0.4, 0.05})", image), "");
  expectPixels(GpuTest::readPixels(*image), {{0.6f, 0.2f, 0.3f, 0.4f}, {0.6f, 0.2f, 0.3f, 0.4f}}, "two blocks");
  // HLSL packing (y right after x) reads the numbers in order.
  ASSERT_EQ(run(*effect, "obj.pixelshader('packed', 'object', nil, {0.1, 0.2, 0.3, 0.4})", image), "");
  expectPixels(GpuTest::readPixels(*image), {{0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}}, "packed");
  // "random" is the shared noise texture.
  ASSERT_EQ(run(*effect, "obj.pixelshader('random', 'object', 'random')", image), "");
  const std::vector<float> noise = Media::NoiseTexture::permutationValues();
  expectPixels(GpuTest::readPixels(*image), {{noise[0], 0, 0, 1}, {noise[1], 0, 0, 1}}, "noise");
}

TEST_F(ScriptShader, ComputeShaderWritesEveryOutputInTheConfiguredFormat)
{
  const std::string text = "--[[computeshader@split:\n"
                           "RWTexture2D<float4> low; RWTexture2D<float4> high; Texture2D src;\n"
                           "[numthreads(1, 1, 1)] void split(uint3 id : SV_DispatchThreadID) {\n"
                           "  float4 c = src.Load(int3(id.xy, 0));\n"
                           "  low[id.xy] = c * 0.5; high[id.xy] = float4(1 - c.rgb, 1); }\n"
                           "]]\n";
  // Composition in 16-bit unsigned normalized: the image units follow it.
  Media::Direct3DService& d3d = GpuTest::service();
  const std::uint32_t configured = d3d.pixelFormat;
  d3d.pixelFormat = 11;
  auto effect = filter(text);
  auto source = GpuTest::makeBuffer(2, 2, {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0.6f, 0.4f, 0.2f, 1}});
  std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(2, 2, 11);
  std::shared_ptr<Media::ResourceBuffer> high = Media::ResourceBuffer::create(2, 2, 11);
  Resource::SharedResourceSet::require().shaders().copy.drawSource(*image, *source, nullptr);
  cache.insert("tempbuffer", high, 4);
  // Only the name and the outputs: one thread group, pixel (0, 0).
  EXPECT_EQ(run(*effect, "obj.computeshader('split', {'object', 'tempbuffer'}, 'object')", image), "");
  auto low = GpuTest::readPixels(*image);
  EXPECT_NEAR(low[0][0], 0.1f, 0.002f);
  EXPECT_NEAR(low[1][0], 1.0f, 0.002f);
  EXPECT_NEAR(GpuTest::readPixels(*high)[0][2], 0.4f, 0.002f);
  // 2 x 2 groups read the object as it was before the dispatch.
  EXPECT_EQ(run(*effect, "obj.computeshader('split', {'object', 'tempbuffer'}, 'object', nil, 2, 2)", image), "");
  d3d.pixelFormat = configured;
  expectPixels(GpuTest::readPixels(*image),
               {{0.05f, 0.1f, 0.15f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0.5f}, {0.3f, 0.2f, 0.1f, 0.5f}},
               "low");
  expectPixels(GpuTest::readPixels(*high), {{0.9f, 0.8f, 0.7f, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0.4f, 0.6f, 0.8f, 1}},
               "high");
}

TEST_F(ScriptShader, WrongArgumentsEndTheRunWithTheirErrors)
{
  auto effect = filter("--[[pixelshader@fill:\n"
                       "float4 fill(float4 pos : SV_Position) : SV_Target { return float4(0.25, 0, 0, 0.25); }\n"
                       "]]\n"
                       "--[[computeshader@mark:\n"
                       "RWTexture2D<float4> o;\n"
                       "[numthreads(1, 1, 1)] void mark(uint3 id : SV_DispatchThreadID) { o[id.xy] = 1; }\n"
                       "]]\n");
  std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(1, 1, {{0.5f, 0, 0, 0.5f}});
  const std::pair<const char*, const char*> cases[] = {
      {"obj.pixelshader('none', 'object')", "invalid shader name"},
      {"obj.pixelshader('mark', 'object')", "invalid shader name"},
      {"obj.computeshader('fill', 'object')", "invalid shader name"},
      {"obj.pixelshader('fill', {'object', 'object'})", "invalid shader output parameter"},
      {"obj.pixelshader('fill', 'cache:none')", "invalid shader output parameter"},
      {"obj.computeshader('mark', {})", "invalid shader output parameter"},
      {"obj.pixelshader('fill', 'object', nil, nil, 'Copy')", "invalid shader blend mode"},
      {"obj.pixelshader('fill', 'object', nil, nil, 'add', 'Clamp')", "invalid shader sampler type"},
      {"obj.computeshader('mark', 'object', nil, nil, 1, 1, 1, 'wrap')", "invalid shader sampler type"},
      {"obj.computeshader('mark', 'object', nil, nil, -1)", "invalid shader thread group count"},
      {"obj.pixelshader()", "bad argument #1"},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    const std::string error = run(*effect, body, image);
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
  EXPECT_FLOAT_EQ(GpuTest::readPixels(*image)[0][0], 0.5f) << "nothing was drawn";
  // Every blend and sampler name as written; "add" adds to what is there.
  for (const char* sampler : {"clip", "clamp", "loop", "mirror", "dot"})
    EXPECT_EQ(
        run(*effect, std::string("obj.pixelshader('fill', 'object', nil, nil, 'copy', '") + sampler + "')", image), "");
  for (const char* blend : {"draw", "mask", "add"})
    EXPECT_EQ(run(*effect, std::string("obj.pixelshader('fill', 'object', nil, nil, '") + blend + "')", image), "");
  image = GpuTest::makeBuffer(1, 1, {{0.5f, 0, 0, 0.5f}});
  EXPECT_EQ(run(*effect, "obj.pixelshader('fill', 'object', nil, nil, 'add')", image), "");
  EXPECT_NEAR(GpuTest::readPixels(*image)[0][0], 0.75f, 0.002f);
  // The frame being composed as output.
  Media::RenderBuffer frame(10);
  frame.createTexture2D(1, 1);
  const float clear[4] = {0, 0, 0, 0};
  frame.clear(clear);
  f.context.view.target = &frame;
  EXPECT_EQ(run(*effect, "obj.pixelshader('fill', 'framebuffer')", image), "");
  EXPECT_NEAR(GpuTest::readPixels(*frame.createResourceBuffer(true))[0][0], 0.25f, 0.002f);
  f.context.view.target = nullptr;
  // A script effect made in a test has no shader list.
  ScriptTest::TestScriptEffect plain;
  auto instance = Plugin::ScriptService::require().findScriptPlugin(nullptr)->createEffectInstance(plain, f.context);
  EXPECT_NE(TestSupport::exceptionText([&] {
              instance->executeEffect("obj.pixelshader('fill', 'object')");
            }).find("invalid shader name"),
            std::string::npos);
}

// Names of the blocks, the first block of a name, and a compile error ending the scan.
TEST_F(ScriptShader, TheShaderListKeepsWhatCompiledBeforeAnError)
{
  auto shader = [](const char* name, const char* red) {
    return std::string("float4 ") + name + "(float4 pos : SV_Position) : SV_Target { return float4(" + red +
           ", 0, 0, 1); }\n";
  };
  auto effect = filter("--[[pixelshader@ first  :\n" + shader("first", "0.25") + "]]\n" + "--[[pixelshader@first:\n" +
                       shader("first", "0.75") + "]]\n" + "--[[pixelshader:\n" + shader("pixelshader", "0.5") +
                       "]] trailing text\n" + "--[[computeshader@broken:\n" +
                       "[numthreads(1, 1, 1)] void broken() { undefinedThing = 1; }\n]]\n" +
                       "--[[pixelshader@after:\n" + shader("after", "1") + "]]\n");
  auto& resource = *effect->getScriptResource();
  TestSupport::LogCapture log;
  auto first = resource.findPixelShader("first");
  ASSERT_TRUE(first);
  auto target = Media::ResourceBuffer::create(1, 1, 10);
  first->drawConstant(*target, nullptr, nullptr);
  EXPECT_NEAR(GpuTest::readPixels(*target)[0][0], 0.25f, 0.002f) << "the first block of a name wins";
  EXPECT_TRUE(resource.findPixelShader("pixelshader"));
  EXPECT_FALSE(resource.findComputeShader("broken"));
  EXPECT_FALSE(resource.findPixelShader("after"));
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u) << "compiled once";
  EXPECT_EQ(warnings[0].place, "Effect::ScriptEffect::CommonResource::createShaderList");
  EXPECT_EQ(warnings[0].text.rfind("script shader load faild [shade]\nD3DCompile() failed", 0), 0u) << warnings[0].text;
  EXPECT_NE(warnings[0].text.find("undefinedThing"), std::string::npos);

  // A block without its closing brackets ends the reading; a new text compiles anew, and a shader
  // still held stays usable.
  effect->setScriptText(
      {L"shade", "--[[pixelshader@a:\n" + shader("a", "1") + "]]\n--[[pixelshader@b:\n" + shader("b", "1")});
  EXPECT_TRUE(resource.findPixelShader("a"));
  EXPECT_FALSE(resource.findPixelShader("b"));
  EXPECT_FALSE(resource.findPixelShader("first"));
  first->drawConstant(*target, nullptr, nullptr);
  EXPECT_NEAR(GpuTest::readPixels(*target)[0][0], 0.25f, 0.002f);
}

namespace {

// The invert pass three ways: as it is (it writes every pixel), with a clip that never discards,
// and discarding the pixels of alpha below 0.3.
const char* const kInvertShaders = INVERT_SHADER "--[[pixelshader@clipped:\n"
                                                 "Texture2D src;\n"
                                                 "float4 clipped(float4 pos : SV_Position) : SV_Target {\n"
                                                 "  float4 c = src.Load(int3(pos.xy, 0)); clip(c.a + 1);\n"
                                                 "  return float4(c.a - c.rgb, c.a);\n"
                                                 "}\n"
                                                 "]]\n"
                                                 "--[[pixelshader@keep:\n"
                                                 "Texture2D src;\n"
                                                 "float4 keep(float4 pos : SV_Position) : SV_Target {\n"
                                                 "  float4 c = src.Load(int3(pos.xy, 0)); if (c.a < 0.3) discard;\n"
                                                 "  return float4(c.a - c.rgb, c.a);\n"
                                                 "}\n"
                                                 "]]\n";

Pixel inverted(const Pixel& p) { return {p[3] - p[0], p[3] - p[1], p[3] - p[2], p[3]}; }

} // namespace

// A pass that reads its own output and overwrites every pixel of it draws into a new image handed
// to the buffer; one that may keep pixels (discard, clip, blending) draws into the buffer itself
// from a copy. Both give the pixels of one pass, and the new-image road leaves the image it read
// as it was for whoever else holds it (the object's image may be a cached still).
TEST_F(ScriptShader, APassOverItsOwnOutputGivesThePixelsOfOnePassOnEitherRoad)
{
  auto effect = filter(kInvertShaders);
  struct Case {
    const char* shader;
    const char* blend; // none: the default
    bool newImage;
    Pixel (*expected)(const Pixel& old);
  };
  const Case cases[] = {
      {"invert", nullptr, true, inverted},
      {"invert", "copy", true, inverted},
      {"clipped", nullptr, false, inverted},
      {"keep", nullptr, false, [](const Pixel& p) { return p[3] < 0.3f ? p : inverted(p); }},
      {"invert", "add", false,
       [](const Pixel& p) {
         const Pixel s = inverted(p);
         return Pixel{s[0] + p[0], s[1] + p[1], s[2] + p[2], s[3] + p[3] * (1 - s[3])};
       }},
  };
  for (const char* buffer : {"object", "tempbuffer"}) {
    std::vector<Pixel> newRoad, copyRoad;
    for (const Case& c : cases) {
      const std::string body = std::string("obj.pixelshader('") + c.shader + "', '" + buffer + "', '" + buffer + "'" +
                               (c.blend ? std::string(", nil, '") + c.blend + "'" : std::string()) + ")";
      SCOPED_TRACE(body);
      std::shared_ptr<Media::ResourceBuffer> held = GpuTest::makeBuffer(3, 2, kImage);
      std::shared_ptr<Media::ResourceBuffer> image = held;
      const bool object = std::string(buffer) == "object";
      if (!object) {
        cache.insert("tempbuffer", held, 6);
        image = GpuTest::makeBuffer(1, 1, {{1, 1, 1, 1}});
      }
      ASSERT_EQ(run(*effect, body, image), "");
      const std::shared_ptr<Media::ResourceBuffer> result = object ? image : cache.find("tempbuffer");
      ASSERT_TRUE(result);
      std::vector<Pixel> expected;
      for (const Pixel& p : kImage)
        expected.push_back(c.expected(p));
      const std::vector<Pixel> pixels = GpuTest::readPixels(*result);
      expectPixels(pixels, expected, "after the pass");
      EXPECT_EQ(result != held, c.newImage);
      if (c.newImage)
        expectPixels(GpuTest::readPixels(*held), kImage, "the image read");
      if (c.shader == std::string("invert") && !c.blend)
        newRoad = pixels;
      if (c.shader == std::string("clipped"))
        copyRoad = pixels;
    }
    EXPECT_EQ(newRoad, copyRoad) << buffer << ": the same pass on both roads";
  }
}

// A pass from the object into another buffer leaves the object; getpixel reads what a pass wrote
// into the object.
TEST_F(ScriptShader, WhatReadsTheBuffersAfterAPassSeesItsPixels)
{
  auto effect = filter(kInvertShaders);
  std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(3, 2, kImage);
  const std::shared_ptr<Media::ResourceBuffer> object = image;
  cache.insert("tempbuffer", GpuTest::makeBuffer(3, 2, std::vector<Pixel>(6, {1, 1, 1, 1})), 6);
  ASSERT_EQ(run(*effect, "obj.pixelshader('invert', 'tempbuffer', 'object')", image), "");
  EXPECT_EQ(image, object);
  expectPixels(GpuTest::readPixels(*image), kImage, "the object");
  std::vector<Pixel> expected;
  for (const Pixel& p : kImage)
    expected.push_back(inverted(p));
  expectPixels(GpuTest::readPixels(*cache.find("tempbuffer")), expected, "the temporary buffer");

  EXPECT_EQ(run(*effect,
                "local r0 = obj.getpixel(0, 0, 'rgb') obj.pixelshader('invert', 'object', 'object')"
                "local r1 = obj.getpixel(0, 0, 'rgb') assert(r0 < 30 and r1 > 220, r0 .. ' ' .. r1)",
                image),
            "");
}
