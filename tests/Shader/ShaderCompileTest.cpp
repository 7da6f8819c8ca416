// Shaders compiled from HLSL at run time: draw-function choice, input layouts, errors, and the
// pipeline states that a pass relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <epoxy/gl.h>

#include "FifoFile.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ShaderBufferInstance.h"
#include "Media/Gpu/TexturePool.h"
#include "Media/Gpu/VertexList.h"
#include "Media/Gpu/VertexShader.h"
#include "Media/Image/ImageBuffer.h"
#include "Resource/SharedResourceSet.h"
#include "TestSupport.h"

// Loads four one-function sources and checks which draw function the loader picks from the input
// signature alone, then draws with two of them to show what the pick means for a pass.
TEST(ShaderCompile, DrawFunctionFollowsTheInputSignature)
{
  // Called for its effect, as the result is dropped: the shaders and buffers below are made only
  // after the GPU service exists.
  GpuTest::service();
  struct Case {
    const char* source;
    Media::PixelShader::DrawKind kind;
  };
  // The first two sources differ only in the spelling SV_Position against SV_POSITION, so the
  // match is case-sensitive. An extra float2 TEXCOORD0 selects Textured, while an extra COLOR0
  // fits neither form and gives None. Entries 0 and 1 are used again below by index, so keep them
  // in place.
  const Case cases[] = {
      {"float4 main(float4 p : SV_Position) : SV_Target { return float4(0.25, 0.5, 0.75, 1); }",
       Media::PixelShader::DrawKind::Position},
      {"float4 main(float4 p : SV_POSITION) : SV_Target { return float4(0.25, 0.5, 0.75, 1); }",
       Media::PixelShader::DrawKind::None},
      {"Texture2D t : register(t0); SamplerState s : register(s0);\n"
       "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }",
       Media::PixelShader::DrawKind::Textured},
      {"float4 main(float4 p : SV_Position, float4 c : COLOR0) : SV_Target { return c; }",
       Media::PixelShader::DrawKind::None},
  };
  for (const Case& c : cases) {
    Media::PixelShader shader;
    shader.loadFromSource("script.hlsl", c.source, "main");
    EXPECT_EQ(shader.drawKind(), c.kind) << c.source;
  }
  // A pass with the position draw function writes every pixel, blending off.
  Media::PixelShader fill;
  fill.loadFromSource("fill.hlsl", cases[0].source, "main");
  // All channels start at 1, so the 0.5 read back in green can only come from the shader. Pixel 3
  // is the last of the 2 x 2 target, which shows that the pass reaches the far corner.
  auto target = GpuTest::makeBuffer(2, 2, std::vector<GpuTest::Pixel>(4, {1, 1, 1, 1}));
  fill.drawConstant(*target, nullptr, nullptr);
  EXPECT_FLOAT_EQ(GpuTest::readPixels(*target)[3][1], 0.5f);
  // A shader that draws nothing leaves the target.
  Media::PixelShader none;
  none.loadFromSource("none.hlsl", cases[1].source, "main");
  // The source would write 0.25 to red if it ran, so a red still at 1 shows that the draw was
  // skipped without an error.
  auto kept = GpuTest::makeBuffer(1, 1, {{1, 1, 1, 1}});
  none.drawConstant(*kept, nullptr, nullptr);
  EXPECT_FLOAT_EQ(GpuTest::readPixels(*kept)[0][0], 1.0f);
}

// What lets a pass over its own output draw into a new image: a whole float4 target written at every
// pixel. Anything that can keep an old pixel, or writes more than that target, says no.
TEST(ShaderCompile, WritesEveryPixelOnlyWithOneWholeTargetAndNoDiscard)
{
  GpuTest::service();
  // Each false case breaks the rule in one way: discard and clip can both leave the old pixel, a
  // float return gives one channel of four, SV_Target1 is not the first target, and a depth output
  // or a second colour is a write besides the one target.
  const std::pair<const char*, bool> cases[] = {
      {"Texture2D t; float4 main(float4 p : SV_Position) : SV_Target { return t.Load(int3(p.xy, 0)); }", true},
      {"Texture2D t; SamplerState s;\n"
       "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 { return t.Sample(s, uv); }",
       true},
      {"Texture2D t; float4 main(float4 p : SV_Position) : SV_Target {\n"
       "  float4 c = t.Load(int3(p.xy, 0)); if (c.a < 0.5) discard; return c; }",
       false},
      {"Texture2D t; float4 main(float4 p : SV_Position) : SV_Target {\n"
       "  float4 c = t.Load(int3(p.xy, 0)); clip(c.a - 0.5); return c; }",
       false},
      {"float main(float4 p : SV_Position) : SV_Target { return 0.5; }", false},
      {"float4 main(float4 p : SV_Position) : SV_Target1 { return 0.5; }", false},
      {"struct O { float4 c : SV_Target; float d : SV_Depth; };\n"
       "O main(float4 p : SV_Position) { O o; o.c = 0.5; o.d = 0.5; return o; }",
       false},
      {"struct O { float4 a : SV_Target0; float4 b : SV_Target1; };\n"
       "O main(float4 p : SV_Position) { O o; o.a = 0.5; o.b = 0.25; return o; }",
       false},
  };
  for (const auto& [source, every] : cases) {
    Media::PixelShader shader;
    shader.loadFromSource("script.hlsl", source, "main");
    EXPECT_EQ(shader.reflection().writesEveryPixel, every) << source;
  }
  // The flag speaks of a render target. A compute shader writes through its UAV instead, so it
  // must report false; this one stores a single texel anyway.
  Media::ComputeShader compute;
  compute.loadFromSource("cs.hlsl", "RWTexture2D<float4> o; [numthreads(1, 1, 1)] void main() { o[uint2(0, 0)] = 1; }",
                         "main");
  EXPECT_FALSE(compute.reflection().writesEveryPixel);
}

// Checks that the vertex layout is derived from the parameters of main in declaration order,
// packed without gaps, and that an input which cannot be laid out is refused.
TEST(ShaderCompile, VertexLayoutFromTheSignature)
{
  GpuTest::service();
  Media::VertexShader vs;
  vs.loadFromSource(
      "vs.hlsl",
      "struct O { float4 p : SV_Position; float2 uv : TEXCOORD0; float a : TEXCOORD1; };\n"
      "O main(float4 p : POSITION, float2 uv : TEXUV, float a : COLOR) { O o; o.p = p; o.uv = uv; o.a = a; return o; }",
      "main");
  const auto& layout = vs.inputLayout();
  ASSERT_EQ(layout.size(), 3u);
  EXPECT_EQ(layout[0].semantic, "POSITION");
  // POSITION is declared float4 but takes three floats from the vertex. That makes the offsets 0,
  // then 3 * 4 = 12 for the two floats of TEXUV, then 12 + 2 * 4 = 20 for the single float of
  // COLOR.
  EXPECT_EQ(layout[0].components, 3u);
  EXPECT_EQ(layout[0].offset, 0u);
  EXPECT_EQ(layout[1].components, 2u);
  EXPECT_EQ(layout[1].offset, 12u);
  EXPECT_EQ(layout[2].components, 1u);
  EXPECT_EQ(layout[2].offset, 20u);
  // A matrix input makes the load throw instead of yielding a layout. The call reuses the shader
  // object that was loaded above.
  EXPECT_THROW(vs.loadFromSource("m.hlsl", "float4 main(float4x4 m : MATRIX) : SV_Position { return m[0]; }", "main"),
               std::runtime_error);
}

TEST(ShaderCompile, ErrorsCarryTheCompilerMessagesAndIncludesResolveBesideTheSource)
{
  GpuTest::service();
  Media::PixelShader shader;
  try {
    shader.loadFromSource("broken.hlsl", "float4 main(float4 p : SV_Position) : SV_Target { return undefinedThing; }",
                          "main");
    // ADD_FAILURE records a failure without throwing, so the handler below does not swallow it
    // when the broken source compiles after all.
    ADD_FAILURE() << "compiled";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // rfind with position 0 is a prefix test: the message has to begin with this text, and the
    // compiler's own words, naming the unknown identifier, come somewhere after it.
    EXPECT_EQ(text.rfind("D3DCompile() failed", 0), 0u) << text;
    EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;
  }
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "colour.hlsli", "float4 colour() { return float4(0, 1, 0, 1); }\n");
  // The same shader object is loaded again after the failed compile. Only colour.hlsli is written
  // to disk; the main source is passed as a string, and its path serves to give the directory in
  // which the include is looked up.
  shader.loadFromSource(
      (dir / "main.hlsl").string(),
      "#include \"colour.hlsli\"\nfloat4 main(float4 p : SV_Position) : SV_Target { return colour(); }", "main");
  auto target = Media::ResourceBuffer::create(1, 1, 10);
  shader.drawConstant(*target, nullptr, nullptr);
  EXPECT_FLOAT_EQ(GpuTest::readPixels(*target)[0][1], 1.0f);
  // An include that names a FIFO is no file: the compile fails at once instead of waiting on it.
  TestSupport::FifoFile fifo(dir / "pipe.hlsli");
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // the compile. The load must throw the same kind of error as for an include that cannot be
  // opened, and no reader may be left waiting on the pipe.
  const std::string text = TestSupport::exceptionText([&] {
    shader.loadFromSource((dir / "main.hlsl").string(),
                          "#include \"pipe.hlsli\"\nfloat4 main(float4 p : SV_Position) : SV_Target { return 0; }",
                          "main");
  });
  EXPECT_NE(text.find("cannot open include file"), std::string::npos) << text;
  EXPECT_FALSE(fifo.readerBlocked());
}

// Draws one triangle in both windings with the culling rasterizer state and checks that only the
// clockwise one leaves pixels.
TEST(PipelineStates, BackFaceCullingKeepsClockwiseTrianglesOnScreen)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  // With the identity matrix as projection the vertex positions are clip coordinates as they
  // stand, so the winding on screen is the one written in the arrays.
  Shader::ObjectConstants k{};
  for (int i = 0; i < 4; ++i)
    k.projection[i][i] = 1;
  k.alpha = 1;
  set.shaders().objectConstants.update(&k);
  // Clip space y is up: (-1,1) top-left, (1,1) top-right, (-1,-1) bottom-left: clockwise on screen.
  const Media::XYZ_COL clockwise[3] = {{-1, 1, 0.5f, 1, 0, 0, 1}, {1, 1, 0.5f, 1, 0, 0, 1}, {-1, -1, 0.5f, 1, 0, 0, 1}};
  // Swapping the last two corners reverses the winding and keeps the covered area, so culling is
  // the only thing that can make the two passes differ.
  const Media::XYZ_COL counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass gets its own cleared target, otherwise the red of pass 0 would still be there in
    // pass 1.
    auto target = Media::ResourceBuffer::create(4, 4, 10);
    const float clear[4] = {0, 0, 0, 0};
    target->clear(clear);
    GpuTest::service().setResourceBufferTarget(*target);
    set.shaders().objectConstants.bind(0);
    set.blends().get(4)->bind();
    set.rasterizers().get(1)->bind();
    Media::bindColoredShader();
    GpuTest::service().drawTriangle(pass == 0 ? clockwise : counter);
    GpuTest::service().unbindRenderTargets();
    const auto px = GpuTest::readPixels(*target);
    EXPECT_FLOAT_EQ(px[0][0], pass == 0 ? 1.0f : 0.0f) << "top-left pixel, pass " << pass;
    // Pixel 15 is the bottom-right one of the 4 x 4 target. It lies beyond the edge from top-right
    // to bottom-left, so it stays empty in both passes.
    EXPECT_FLOAT_EQ(px[15][0], 0.0f);
  }
  // Bound state outlives the test, so the culling state is replaced here by entry 0 before other
  // draws run.
  set.rasterizers().get(0)->bind();
}

// Covers three things in turn: a compute shader blending one pixel into an image, the lifetime of
// snapshots, and the side buffers that a frame creates on request.
TEST(PipelineStates, PixelComputeShadersAndSnapshots)
{
  GpuTest::service();
  auto& list = Resource::SharedResourceSet::Get()->shaders();
  auto image = GpuTest::makeBuffer(2, 1, {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}});
  // This is the shader's constant block byte for byte: 16 for the colour, 8 for the position, 4
  // for the blend mode, and 4 of padding to reach 32, since constant buffers are sized in steps of
  // 16.
  struct PutPixel {
    float color[4];
    std::int32_t pos[2];
    std::int32_t blend;
    float pad;
  } put{{0.2f, 0, 0, 0.5f}, {0, 0}, 0, 0};
  Media::ConstantBufferCommon cb;
  Media::ConstantBufferCommon::create(cb, &put, sizeof put);
  cb.bind(0);
  GpuTest::service().setComputeUav(0, *image);
  list.putPixel.dispatch(1, 1, 1);
  put.pos[0] = 5; // outside: nothing happens
  cb.update(&put);
  list.putPixel.dispatch(1, 1, 1);
  const auto px = GpuTest::readPixels(*image);
  // The colour is premultiplied, so red is 0.5 * (1 - 0.5) + 0.2 = 0.45 and alpha 1 * 0.5 + 0.5 =
  // 1. Had the second dispatch touched this pixel as well, red would be 0.425, outside the
  // tolerance.
  EXPECT_NEAR(px[0][0], 0.5f * 0.5f + 0.2f, 0.002f);
  EXPECT_NEAR(px[0][3], 1.0f * 0.5f + 0.5f, 0.002f);
  EXPECT_FLOAT_EQ(px[1][3], 0.0f);

  Media::ShaderResourceBuffer instance(*image);
  const std::uint32_t first = instance.snapshot();
  const std::uint32_t second = instance.snapshot();
  EXPECT_NE(first, 0u);
  Media::TexturePool::instance().clear(); // a released texture may wait there for reuse
  // The driver may give the freed name to the second texture, so equal names pass too. The check
  // fails only when the first name differs and still denotes a texture.
  EXPECT_FALSE(glIsTexture(first) && first != second) << "the first snapshot is released";
  EXPECT_EQ(instance.width(), 2u);

  Media::RenderBuffer frame(10);
  frame.createTexture2D(4, 4);
  // The list must have a slot before a shadow buffer is requested: index 0 is then created and
  // index 1 throws.
  frame.shadowMaps().resize(1);
  Media::ResourceBuffer& shadow = frame.getShadowBuffer(0);
  // Asking twice must give the same object, as callers keep references to it.
  EXPECT_EQ(&shadow, &frame.getShadowBuffer(0));
  EXPECT_EQ(shadow.width(), 64u);
  EXPECT_FLOAT_EQ(GpuTest::readPixels(shadow)[5][1], 1.0f);
  EXPECT_THROW(frame.getShadowBuffer(1), std::out_of_range);
  // A fourth channel of -1 marks a pixel without a surface, which is how the lighting pass knows
  // to skip it.
  EXPECT_FLOAT_EQ(GpuTest::readPixels(frame.getNormalBuffer())[0][3], -1.0f);
}

// Checks the limits on buffer size, which copies are refused, and the byte order on the way from
// an upload to a captured image.
TEST(ResourceBuffer, SizesAndCopyErrors)
{
  GpuTest::service();
  // A width over the limit is cut to 16384 without an error, so callers must read the size back
  // instead of relying on what they asked for.
  Media::ResourceBuffer big(20000, 2);
  EXPECT_EQ(big.width(), 16384u);
  // Size zero is allowed and creates no texture; the object can still be filled later, as the copy
  // in format 87 below does.
  Media::ResourceBuffer empty(0, 0);
  EXPECT_EQ(empty.texture(), 0u);
  const std::uint8_t px[4] = {1, 2, 3, 4};
  EXPECT_THROW(big.copyFromRGBA(28, px, 1, 1), std::runtime_error);
  EXPECT_THROW(empty.copyFromRGBA(10, px, 1, 1), std::runtime_error);
  // This copy gives the empty buffer its texture and format, while the same call with format 10
  // throws.
  empty.copyFromRGBA(87, px, 1, 1);
  EXPECT_EQ(empty.format(), 87u);
  auto rgba = GpuTest::readPixels(empty); // BGRA bytes 1, 2, 3, 4 read as R = 3
  EXPECT_NEAR(rgba[0][0], 3.0f / 255, 1e-3);

  Media::RenderBuffer rgbaFrame(28);
  rgbaFrame.createTexture2D(1, 1);
  // Drawing through the copy shader converts the channel order: the third source byte, 3, becomes
  // the first byte of the frame's output.
  Resource::SharedResourceSet::Get()->shaders().copy.drawViewToRenderBuffer(rgbaFrame, empty.getShaderResourceView(),
                                                                            nullptr);
  std::uint8_t out[4] = {};
  rgbaFrame.copyToRGBA(out);
  EXPECT_EQ(out[0], 3);
  Media::RenderBuffer floatFrame(10);
  floatFrame.createTexture2D(1, 1);
  // Reading back as RGBA bytes is refused for a frame of format 10; nothing is converted silently.
  EXPECT_THROW(floatFrame.copyToRGBA(out), std::runtime_error);
  Media::FrameCaptureHolder holder;
  Media::captureFrameImage(holder, rgbaFrame);
  ASSERT_TRUE(holder.image);
  // Byte 3 is the alpha of the first pixel, still 4 after the upload, the draw and the capture.
  EXPECT_EQ(holder.image->data()[3], 4);
}

// Works on text alone and needs no GPU service. The whole output is compared, so a changed space
// or line break in the inserted text fails the test.
TEST(ShaderCompile, InterlockWrapsTheWholeMainBody)
{
  const std::string glsl = "#version 450\nlayout(binding = 1, r32f) uniform image2D d;\n\nvoid main()\n{\n    "
                           "imageStore(d, ivec2(0), vec4(1.0));\n}\n\n";
  // GLSL wants #extension ahead of other declarations, so the new lines go straight after
  // #version. The begin and end calls enclose all of main, which puts the image access inside the
  // ordered section.
  const std::string ordered = Media::ShaderCompile::addInterlock(glsl);
  EXPECT_EQ(ordered,
            "#version 450\n#extension GL_ARB_fragment_shader_interlock : require\nlayout(pixel_interlock_ordered) in;\n"
            "layout(binding = 1, r32f) uniform image2D d;\n\nvoid main()\n{\n    beginInvocationInterlockARB();\n"
            "    imageStore(d, ivec2(0), vec4(1.0));\n    endInvocationInterlockARB();\n}\n\n");
  // Text with neither a version line nor a main gives an empty string, which callers can test for.
  EXPECT_TRUE(Media::ShaderCompile::addInterlock("void f() {}").empty());
}

// Four-channel image units bind composition images (16-bit float), except tables named ...F32.
TEST(ShaderCompile, ImageUnitsTakeTheCompositionFormatUnlessNamedAsThirtyTwoBitTables)
{
  const std::string glsl = "#version 450\n"
                           "layout(binding = 0, rgba32f) uniform readonly image2D noiseTableF32;\n"
                           "layout(binding = 1, rgba32f) uniform writeonly image2D destination;\n"
                           "layout(binding = 2, rgba32f) uniform image2D dst;\n"
                           "layout(binding = 3, r32f) uniform image2D depthBuffer;\n"
                           "layout(binding = 4, rgba32f) uniform image2D tableF32x;\n";
  // The suffix must end the name: noiseTableF32 keeps rgba32f, while tableF32x has F32 in the
  // middle and is converted. The one-channel r32f image is left as it is.
  EXPECT_EQ(Media::ShaderCompile::adaptGlsl(glsl, GL_COMPUTE_SHADER),
            "#version 450\n"
            "layout(binding = 0, rgba32f) uniform readonly image2D noiseTableF32;\n"
            "layout(binding = 1, rgba16f) uniform writeonly image2D destination;\n"
            "layout(binding = 2, rgba16f) uniform image2D dst;\n"
            "layout(binding = 3, r32f) uniform image2D depthBuffer;\n"
            "layout(binding = 4, rgba16f) uniform image2D tableF32x;\n");
}

TEST(PipelineStates, BlendStatesMatchTheirEquations)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  // Source and destination differ in each channel, and their alphas, 0.5 and 0.8, differ as well,
  // so a weight taken from the wrong side shows in the result.
  const GpuTest::Pixel s{0.4f, 0.2f, 0.1f, 0.5f}, d{0.2f, 0.6f, 0.8f, 0.8f};
  const float factor[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  // Not a lerp: the two weights are independent and need not add up to 1, and nothing is clamped.
  auto mix = [](float a, float b, float wa, float wb) { return a * wa + b * wb; };
  struct Case {
    std::size_t entry;
    GpuTest::Pixel expected;
  };
  // Entry 0 is premultiplied over, red 0.4 + 0.2 * (1 - 0.5) = 0.5. Entry 1 draws behind,
  // weighting the source by 1 - 0.8 = 0.2. Entry 16 takes the larger value per channel. Entry 18
  // adds, and its alpha of 1.3 needs a target that does not clamp. Entry 20 mixes by the constant
  // factor 0.25.
  const Case cases[] = {
      {0, {mix(s[0], d[0], 1, 0.5f), mix(s[1], d[1], 1, 0.5f), mix(s[2], d[2], 1, 0.5f), mix(s[3], d[3], 1, 0.5f)}},
      {1, {mix(s[0], d[0], 0.2f, 1), mix(s[1], d[1], 0.2f, 1), mix(s[2], d[2], 0.2f, 1), mix(s[3], d[3], 0.2f, 1)}},
      {3, {mix(s[0], d[0], 0.8f, 0.5f), mix(s[1], d[1], 0.8f, 0.5f), mix(s[2], d[2], 0.8f, 0.5f), d[3]}},
      {4, s},
      {8, {d[0] * 0.5f, d[1] * 0.5f, d[2] * 0.5f, d[3] * 0.5f}},
      {10, {d[0] * 0.5f, d[1] * 0.5f, d[2] * 0.5f, s[3]}},
      {11, {d[0] * s[0], d[1] * s[1], d[2] * s[2], d[3]}},
      {16, {0.4f, 0.6f, 0.8f, 0.8f}},
      {18, {0.6f, 0.8f, 0.9f, 1.3f}},
      {20,
       {mix(s[0], d[0], 0.25f, 0.75f), mix(s[1], d[1], 0.25f, 0.75f), mix(s[2], d[2], 0.25f, 0.75f),
        mix(s[3], d[3], 0.25f, 0.75f)}},
  };
  Media::ConstantBufferCommon colour;
  Media::ConstantBufferCommon::create(colour, s.data(), 16);
  for (const Case& c : cases) {
    // Blending reads what is already there, so each case starts from a fresh pixel holding d.
    auto target = GpuTest::makeBuffer(1, 1, {d});
    colour.bind(0);
    GpuTest::service().setResourceBufferTarget(*target);
    set.shaders().fillColor.draw(set.blends().get(c.entry), factor);
    GpuTest::service().unbindRenderTargets();
    const auto px = GpuTest::readPixels(*target)[0];
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(px[i], c.expected[i], 0.002f) << "entry " << c.entry << " channel " << i;
  }
  // Dual-source mix (entry 5): texture0 over the destination by texture1's alpha.
  auto first = GpuTest::makeBuffer(1, 1, {{1, 0, 0, 1}});
  auto weight = GpuTest::makeBuffer(1, 1, {{0, 0, 0, 0.25f}});
  auto target = GpuTest::makeBuffer(1, 1, {{0, 0, 1, 1}});
  set.shaders().copyTwo.drawTwoSources(*target, *first, *weight, set.blends().get(5));
  const auto px = GpuTest::readPixels(*target)[0];
  // The alpha of the weight texture is the destination's share: red is 1 * (1 - 0.25) = 0.75 and
  // the old blue keeps 1 * 0.25.
  EXPECT_NEAR(px[0], 0.75f, 0.002f);
  EXPECT_NEAR(px[2], 0.25f, 0.002f);
}

TEST(UtilityShaders, OffsetsAveragesAndGuards)
{
  GpuTest::service();
  auto& l = Resource::SharedResourceSet::Get()->shaders();
  // 4 x 1 source: columns 0.1, 0.2, 0.3, 0.4 in red, opaque.
  auto src = GpuTest::makeBuffer(4, 1, {{0.1f, 0, 0, 1}, {0.2f, 0, 0, 1}, {0.3f, 0, 0, 1}, {0.4f, 0, 0, 1}});
  // One pass over the 4 x 1 source. The ints fill the constant block from byte 0, at most four of
  // them, and red and alpha need one expected value for each of the width output columns.
  struct Run {
    Media::PixelShader* shader;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    std::uint32_t width;
    std::vector<float> red;
    std::vector<float> alpha;
  };
  // For the copies the first int is added to the column that is read. For boxAverageX the first is
  // both count and step, the second the start: {3, 2} reads columns 2, 3, 4 and then 5, 6, 7, with
  // those past 3 clamped to 3, so the second result is 0.4.
  const Run runs[] = {
      {&l.copyOffset, {2, 0}, {}, 4, {0.3f, 0.4f, 0, 0}, {1, 1, 0, 0}},              // transparent outside
      {&l.copyOffsetClamped, {2, 0}, {}, 4, {0.3f, 0.4f, 0.4f, 0.4f}, {1, 1, 1, 1}}, // clamped to the edge
      {&l.boxAverageX, {2, 0}, {}, 2, {0.15f, 0.35f}, {1, 1}},                       // steps of 2
      {&l.boxAverageX, {3, 2}, {}, 2, {(0.3f + 0.4f + 0.4f) / 3, 0.4f}, {1, 1}},     // columns clamped
      {&l.boxAverageY, {2, 0}, {}, 4, {0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1, 1}},       // one row: columns kept
  };
  for (const Run& r : runs) {
    // The block starts as zeros, so ints that a run leaves out reach the shader as 0.
    std::uint8_t block[16] = {};
    std::memcpy(block, r.ints.data(), r.ints.size() * 4);
    Media::ConstantBufferCommon cb;
    Media::ConstantBufferCommon::create(cb, block, 16);
    auto out = Media::ResourceBuffer::create(r.width, 1, 10);
    r.shader->drawSourceConstant(*out, *src, &cb, nullptr);
    const auto px = GpuTest::readPixels(*out);
    for (std::uint32_t x = 0; x < r.width; ++x) {
      EXPECT_NEAR(px[x][0], r.red[x], 0.002f) << "column " << x;
      EXPECT_NEAR(px[x][3], r.alpha[x], 0.002f) << "column " << x;
    }
  }
  // offsetMultiplyAlpha keeps its block layout: alpha at byte 0, offset at byte 4.
  struct {
    float alpha;
    std::int32_t x, y;
    float pad;
  } om{0.5f, 1, 0, 0};
  Media::ConstantBufferCommon cb;
  Media::ConstantBufferCommon::create(cb, &om, 16);
  auto out = Media::ResourceBuffer::create(4, 1, 10);
  l.offsetMultiplyAlpha.drawSourceConstant(*out, *src, &cb, nullptr);
  auto px = GpuTest::readPixels(*out);
  // With an offset of 1, pixel 0 reads column 1: 0.2 * 0.5 = 0.1, and alpha 1 * 0.5. Pixel 3 would
  // read column 4, outside the source, and comes out transparent.
  EXPECT_NEAR(px[0][0], 0.1f, 0.002f);
  EXPECT_NEAR(px[0][3], 0.5f, 0.002f);
  EXPECT_FLOAT_EQ(px[3][3], 0.0f);
  // logDecode of black gives a finite value, never NaN or infinity.
  auto black = GpuTest::makeBuffer(1, 1, {{0, 0, 0, 1}});
  const float base[4] = {2, 0, 0, 0};
  Media::ConstantBufferCommon::create(cb, base, 16);
  auto decoded = Media::ResourceBuffer::create(1, 1, 10);
  l.logDecode.drawSourceConstant(*decoded, *black, &cb, nullptr);
  px = GpuTest::readPixels(*decoded);
  EXPECT_TRUE(std::isfinite(px[0][0]));
  // expEncode then logDecode with inverse bases returns the colour.
  auto grey = GpuTest::makeBuffer(1, 1, {{0.3f, 0.6f, 0.9f, 1}});
  auto encoded = Media::ResourceBuffer::create(1, 1, 10);
  // The decode pass takes the reciprocal of the encode base, 1 / 2 = 0.5, not the same base again.
  const float encodeBase[4] = {2, 0, 0, 0}, decodeBase[4] = {0.5f, 0, 0, 0};
  Media::ConstantBufferCommon::create(cb, encodeBase, 16);
  l.expEncode.drawSourceConstant(*encoded, *grey, &cb, nullptr);
  Media::ConstantBufferCommon::create(cb, decodeBase, 16);
  l.logDecode.drawSourceConstant(*decoded, *encoded, &cb, nullptr);
  px = GpuTest::readPixels(*decoded);
  EXPECT_NEAR(px[0][1], 0.6f, 0.01f);
}
