// The 3D object shaders: depth with a soft intersection band, one layer of transparency in either
// drawing order, and the lighting pass skipping pixels without a surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <functional>
#include <optional>

#include "Media/Gpu/ConstantBufferCommon.h"

#include "Effect/Output/OutputShaderEffect.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/Matrix.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Resource/SharedResourceSet.h"

namespace {

struct Scene {
  bool ready = (GpuTest::service(), true); // the service exists before the frame
  Media::RenderBuffer frame{10};
  Scene()
  {
    GpuTest::service();
    frame.createTexture2D(2, 2);
    const float clear[4] = {0, 0, 0, 0};
    frame.clear(clear);
    Shader::ObjectConstants k{};
    for (int i = 0; i < 4; ++i)
      k.projection[i][i] = 1;
    k.alpha = 1;
    k.blend = 0;
    Resource::SharedResourceSet::Get()->shaders().objectConstants.update(&k);
  }
  // A quad over the whole frame at depth z (larger is nearer) in a straight colour.
  void draw(float z, Media::XYZ_COL colour)
  {
    auto& set = Resource::SharedResourceSet::require();
    Media::ResourceBuffer* views[3] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                       &frame.getTransparentDepthBuffer()};
    GpuTest::service().setRenderBufferTargetWithUav(frame, 3, views);
    set.shaders().objectConstants.bind(0);
    set.rasterizers().get(0)->bind();
    set.blends().get(0)->bind();
    Media::VertexListQuadPosColor quad;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
      Media::XYZ_COL v = colour;
      v.x = x;
      v.y = y;
      v.z = z;
      quad.vertices.push_back(v);
    }
    quad.bindDepthShader();
    quad.draw();
    GpuTest::service().unbindRenderTargets();
  }
  GpuTest::Pixel colour()
  {
    auto copy = frame.createResourceBuffer(true);
    return GpuTest::readPixels(*copy)[0];
  }
  GpuTest::Pixel transparent() { return GpuTest::readPixels(frame.getTransparentBuffer())[0]; }
  float depth() { return GpuTest::readPixels(frame.getDepthBuffer())[0][0]; }
};

void expectNear(const GpuTest::Pixel& a, const GpuTest::Pixel& b, const char* what)
{
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(a[i], b[i], 0.01f) << what << " channel " << i;
}

} // namespace

TEST(ObjectShaders, OpaqueDepthAndTheSoftBand)
{
  Scene s;
  s.draw(0.5f, {0, 0, 0, 1, 0, 0, 1});
  EXPECT_FLOAT_EQ(s.depth(), 0.5f);
  s.draw(0.1f, {0, 0, 0, 0, 1, 0, 1}); // far behind: discarded
  expectNear(s.colour(), {1, 0, 0, 1}, "behind");
  Scene band;
  band.draw(0.5f, {0, 0, 0, 1, 0, 0, 1});
  band.draw(0.499f, {0, 0, 0, 0, 1, 0, 1}); // just behind: a partly covering edge, depth kept
  const float f = 51.2f * (0.499f - 0.5f) / (0.5f * 0.499f) + 0.5f;
  const GpuTest::Pixel c = band.colour();
  EXPECT_NEAR(c[1], f, 0.01f);
  EXPECT_NEAR(c[0], 1 - f, 0.01f);
  EXPECT_FLOAT_EQ(band.depth(), 0.5f);
}

TEST(ObjectShaders, OneTransparentLayerInEitherOrderAndOpaqueInFrontClearsIt)
{
  const Media::XYZ_COL nearColour{0, 0, 0, 1, 0, 0, 0.5f}, farColour{0, 0, 0, 0, 0, 1, 0.5f};
  Scene frontFirst, backFirst;
  frontFirst.draw(0.6f, nearColour);
  frontFirst.draw(0.4f, farColour);
  backFirst.draw(0.4f, farColour);
  backFirst.draw(0.6f, nearColour);
  // Near red over far blue: (0.5, 0, 0.25, 0.75) premultiplied.
  expectNear(frontFirst.transparent(), {0.5f, 0, 0.25f, 0.75f}, "front first");
  expectNear(backFirst.transparent(), {0.5f, 0, 0.25f, 0.75f}, "back first");
  expectNear(frontFirst.colour(), {0, 0, 0, 0}, "nothing reaches the target");

  frontFirst.draw(0.9f, {0, 0, 0, 0, 1, 0, 1});
  expectNear(frontFirst.transparent(), {0, 0, 0, 0}, "cleared");
  expectNear(frontFirst.colour(), {0, 1, 0, 1}, "opaque in front");
}

TEST(ObjectShaders, LightingSkipsPixelsWithoutASurface)
{
  Scene s;
  auto& set = Resource::SharedResourceSet::require();
  auto& list = set.shaders();
  Media::ConstantBufferCommon lights;
  std::vector<std::uint8_t> constants(912, 0);
  const float ambient[3] = {0.25f, 0.25f, 0.25f};
  std::memcpy(constants.data() + 900, ambient, sizeof ambient);
  Media::ConstantBufferCommon::create(lights, constants.data(), constants.size());
  Media::ResourceBuffer& normals = s.frame.getNormalBuffer(); // cleared to (0, 0, 0, -1)
  auto target = Media::ResourceBuffer::create(2, 2, 10);
  const float clear[4] = {0, 0, 0, 0};
  target->clear(clear);
  glBindTextureUnit(0, normals.getShaderResourceView());
  glBindTextureUnit(1, s.frame.getDepthBuffer().getShaderResourceView());
  lights.bind(0);
  GpuTest::service().setResourceBufferTarget(*target);
  set.rasterizers().get(0)->bind();
  set.blends().get(4)->bind();
  list.fullScreenVertex.bind();
  list.lightingPixel.bind();
  GpuTest::service().drawVertexBuffer(list.fullScreenQuad);
  GpuTest::service().unbindRenderTargets();
  expectNear(GpuTest::readPixels(*target)[0], {0, 0, 0, 0}, "no surface");
  // With a surface facing the viewer the ambient term arrives.
  const float up[4] = {0, 0, 1, 0.5f};
  normals.clear(up);
  GpuTest::service().setResourceBufferTarget(*target);
  list.lightingPixel.bind();
  GpuTest::service().drawVertexBuffer(list.fullScreenQuad);
  GpuTest::service().unbindRenderTargets();
  glBindTextureUnit(0, 0);
  glBindTextureUnit(1, 0);
  expectNear(GpuTest::readPixels(*target)[0], {0.25f, 0.25f, 0.25f, 0}, "ambient");
}

namespace {

using Media::ObjectSampling;

std::unique_ptr<Media::ResourceBuffer> randomImage()
{
  std::vector<GpuTest::Pixel> pixels;
  std::uint32_t seed = 7;
  for (int i = 0; i < 24 * 16; ++i) {
    GpuTest::Pixel p;
    for (float& c : p) {
      seed = seed * 1664525u + 1013904223u;
      c = float(seed >> 8) / float(1 << 24);
    }
    if (i % 7 == 0)
      p[3] = 0;
    for (int k = 0; k < 3; ++k)
      p[std::size_t(k)] *= p[3];
    pixels.push_back(p);
  }
  return GpuTest::makeBuffer(24, 16, pixels);
}

// A 24 x 16 image of random premultiplied pixels (every seventh fully transparent) drawn with the
// blend mode into a 48 x 40 frame over a half-transparent background, placed by scale (x, y) and
// turn (radians) about the frame's centre, through the textured set of that sampling (none: the
// full set, which tests the footprint per pixel and reads the mode from the constants); the grid's
// counts and spread are the ones the drawing code chooses for the placement, which `chosen` receives.
std::vector<GpuTest::Pixel> drawImage(float scaleX, float scaleY, float turn, std::optional<ObjectSampling> sampling,
                                      int blend, ObjectSampling* chosen = nullptr)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  auto image = randomImage();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(48, 40);
  const float background[4] = {0.1f, 0.2f, 0.05f, 0.5f};
  frame.clear(background);
  Media::Float4x4 screen;
  screen.m[0][0] = 2.0f / 48;
  screen.m[1][1] = -2.0f / 40;
  screen.m[3][3] = 1;
  const Media::Float4x4 placement = Media::scaling(scaleX, scaleY, 1) * Media::rotationZ(turn) * screen;
  const Media::Float4x4 m = Media::transpose(placement);
  Shader::ObjectConstants k{};
  const ObjectSampling choice = Effect::OutputShaderEffect::chooseSampling(placement, 24, 16, 48, 40, k);
  if (chosen)
    *chosen = choice;
  std::memcpy(k.projection, m.m, sizeof k.projection);
  k.alpha = 0.8f;
  k.blend = blend;
  set.shaders().objectConstants.update(&k);
  set.shaders().objectConstants.bind(0);
  set.samplers().get(0)->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(0)->bind();
  GpuTest::service().setRenderBufferTarget(frame);
  if (sampling)
    Media::bindTexturedShaderFor(*sampling, blend);
  else
    Media::bindTexturedShader();
  GpuTest::service().setPixelShaderResource(0, image->getShaderResourceView());
  if (blend != 0)
    GpuTest::service().setPixelShaderResource(1, frame.copyFrame().getShaderResourceView());
  Media::VertexListQuadPosUvCommon::getQuad(24, 16).draw();
  GpuTest::service().clearPixelShaderResources(0, 2);
  GpuTest::service().unbindRenderTargets();
  auto copy = frame.createResourceBuffer(true);
  return GpuTest::readPixels(*copy);
}

// The random image under a camera (focal length 40, the image at distance `distance` turned by
// `turn` about y) drawn with the blend mode, opacity 1 and depth into an empty 48 x 40 scene over a
// background, through the textured depth set of that sampling (none: the full set) with those
// sample counts; gives the frame, then the translucency buffer, then the depth buffer. `chosen` and
// `samples` receive the drawing code's choice.
std::vector<GpuTest::Pixel> drawUnderCamera(float distance, float turn, std::optional<ObjectSampling> sampling,
                                            int blend, ObjectSampling* chosen = nullptr,
                                            const std::int32_t* counts = nullptr, std::int32_t* samples = nullptr)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
  auto image = randomImage();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(48, 40);
  const float background[4] = {0.1f, 0.2f, 0.05f, 0.5f};
  frame.clear(background);
  frame.clearSceneDepth();
  const float f = 40;
  Media::Float4x4 p;
  p.m[0][0] = 2 * f / 48;
  p.m[1][1] = -2 * f / 40;
  p.m[2][2] = 0;
  p.m[2][3] = 1;
  p.m[3][2] = f / 20;
  p.m[3][3] = 0;
  const Media::Float4x4 placement = Media::rotationY(turn) * Media::translation(0, 0, distance) * p;
  std::int32_t own[2] = {0, 0};
  const ObjectSampling choice =
      Effect::OutputShaderEffect::choosePerspectiveSampling(placement, 24, 16, 48, 40, samples ? samples : own);
  if (chosen)
    *chosen = choice;
  Shader::ObjectConstants k{};
  const Media::Float4x4 m = Media::transpose(placement);
  std::memcpy(k.projection, m.m, sizeof k.projection);
  k.alpha = 1;
  k.blend = blend;
  set.shaders().objectConstants.update(&k);
  set.shaders().objectConstants.bind(0);
  set.samplers().get(0)->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(0)->bind();
  if (blend != 0)
    GpuTest::service().setPixelShaderResource(1, frame.copyFrame().getShaderResourceView());
  Effect::OutputShaderEffect::bindSceneWithDepth(frame);
  if (sampling)
    Media::bindTexturedDepthShaderFor(*sampling, blend, counts ? counts[0] : 0, counts ? counts[1] : 0);
  else
    Media::bindTexturedDepthShader();
  GpuTest::service().setPixelShaderResource(0, image->getShaderResourceView());
  Media::VertexListQuadPosUvCommon::getQuad(24, 16).draw();
  GpuTest::service().clearPixelShaderResources(0, 2);
  GpuTest::service().unbindRenderTargets();
  auto copy = frame.createResourceBuffer(true);
  std::vector<GpuTest::Pixel> out = GpuTest::readPixels(*copy);
  for (Media::ResourceBuffer* b : {&frame.getTransparentBuffer(), &frame.getDepthBuffer()}) {
    const std::vector<GpuTest::Pixel> more = GpuTest::readPixels(*b);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

} // namespace

// The drawing code's choice of sampling per placement: one sample when magnified everywhere, the
// grid for other affine placements, the per-pixel test where the footprint sits on one of its
// thresholds.
TEST(ObjectShaders, SamplingIsChosenFromThePlacementsFootprint)
{
  struct Case {
    float scaleX, scaleY, turn;
    ObjectSampling sampling;
    int samplesX, samplesY;
  } cases[] = {
      {1.0f, 1.0f, 0.0f, ObjectSampling::Single, 0, 0},        {1.0f, 1.0f, 0.7f, ObjectSampling::Single, 0, 0},
      {1.7f, 1.7f, 0.0f, ObjectSampling::Single, 0, 0},        {0.5f, 0.5f, 0.0f, ObjectSampling::Grid, 2, 2},
      {0.4f, 0.4f, 0.3f, ObjectSampling::Grid, 2, 2},          {0.22f, 0.6f, 0.0f, ObjectSampling::Grid, 3, 2},
      {0.5f, 4.0f, 0.0f, ObjectSampling::Grid, 2, 1},          {1.0f, 0.5f, 0.0f, ObjectSampling::Footprint, 0, 0},
      {1.0f / 3, 0.5f, 0.0f, ObjectSampling::Footprint, 0, 0}, {0.96f, 0.96f, 0.0f, ObjectSampling::Footprint, 0, 0},
      {0.01f, 0.01f, 0.0f, ObjectSampling::Grid, 16, 16},
  };
  for (const Case& c : cases) {
    const Media::Float4x4 m = Media::scaling(c.scaleX, c.scaleY, 1) * Media::rotationZ(c.turn);
    Shader::ObjectConstants k{};
    EXPECT_EQ(
        Effect::OutputShaderEffect::chooseSampling(m * Media::scaling(2.0f / 48, -2.0f / 40, 1), 24, 16, 48, 40, k),
        c.sampling)
        << c.scaleX << " x " << c.scaleY << " turned " << c.turn;
    if (c.sampling == ObjectSampling::Grid) {
      EXPECT_EQ(k.samplesX, c.samplesX) << c.scaleX << " x " << c.scaleY;
      EXPECT_EQ(k.samplesY, c.samplesY) << c.scaleX << " x " << c.scaleY;
    }
  }
  // Under perspective the footprint differs per pixel.
  Media::Float4x4 perspective = Media::scaling(2.0f / 48, -2.0f / 40, 1);
  perspective.m[0][3] = 0.01f;
  Shader::ObjectConstants k{};
  EXPECT_EQ(Effect::OutputShaderEffect::chooseSampling(perspective, 24, 16, 48, 40, k), ObjectSampling::Footprint);
}

// Every specialised set draws what the full set with the per-pixel footprint test draws: within one
// step of a half float where one sample or the mode's own code is all that differs (the compiler
// may fold a known mode's arithmetic in another order), and within a few steps where the grid's
// spread comes from the drawing code instead of the pixel's derivatives.
TEST(ObjectShaders, SpecialisedSetsDrawWhatTheFullSetDraws)
{
  struct Case {
    float scaleX, scaleY, turn;
  } cases[] = {{1.0f, 1.0f, 0.3f}, {1.7f, 1.7f, 0.0f}, {0.4f, 0.4f, 0.3f}, {0.6f, 0.6f, 1.2f},
               {0.5f, 0.5f, 0.0f}, {0.3f, 0.7f, 2.0f}, {0.25f, 0.3f, 0.5f}};
  for (const Case& c : cases)
    for (int blend = 0; blend <= 12; ++blend) {
      ObjectSampling chosen{};
      const auto full = drawImage(c.scaleX, c.scaleY, c.turn, std::nullopt, blend, &chosen);
      ASSERT_NE(chosen, ObjectSampling::Footprint) << c.scaleX << " x " << c.scaleY;
      const auto perPixel = drawImage(c.scaleX, c.scaleY, c.turn, ObjectSampling::Footprint, blend);
      const auto fast = drawImage(c.scaleX, c.scaleY, c.turn, chosen, blend);
      ASSERT_EQ(full.size(), fast.size());
      int drawn = 0;
      for (std::size_t i = 0; i < full.size(); ++i) {
        drawn += full[i][3] != 0.5f;
        for (std::size_t ch = 0; ch < 4; ++ch) {
          ASSERT_EQ(full[i][ch], perPixel[i][ch]) << "mode " << blend << " pixel " << i << " channel " << ch;
          const float halfStep = std::max(std::fabs(full[i][ch]), 1.0f / 16384) / 1024;
          ASSERT_NEAR(full[i][ch], fast[i][ch],
                      chosen == ObjectSampling::Single ? halfStep : std::max(halfStep, 1.0f / 1024))
              << "scale " << c.scaleX << " x " << c.scaleY << " mode " << blend << " pixel " << i << " channel " << ch;
        }
      }
      EXPECT_GT(drawn, 10) << "the image covers part of the frame at scale " << c.scaleX;
    }
}

// Under a camera the image takes one sample only where it is magnified at every pixel it reaches,
// and the depth sets draw what the full depth set draws: the frame, the translucent layer and the
// depth, also with the other modes' code left out for mode 0.
TEST(ObjectShaders, DepthSetsDrawWhatTheFullDepthSetDraws)
{
  struct Case {
    float distance, turn;
    ObjectSampling expected;
  } cases[] = {{10, 0.0f, ObjectSampling::Single},
               {14, 0.5f, ObjectSampling::Single},
               {40, 0.0f, ObjectSampling::Footprint},
               {30, 1.2f, ObjectSampling::Footprint},
               {120, 0.4f, ObjectSampling::Multiple}};
  for (const Case& c : cases)
    for (int blend : {0, 3}) {
      ObjectSampling chosen{};
      std::int32_t samples[2] = {0, 0};
      const auto full = drawUnderCamera(c.distance, c.turn, std::nullopt, blend, &chosen, nullptr, samples);
      EXPECT_EQ(chosen, c.expected) << "distance " << c.distance << " turn " << c.turn;
      const auto fast = drawUnderCamera(c.distance, c.turn, chosen, blend, nullptr, samples);
      ASSERT_EQ(full.size(), fast.size());
      int drawn = 0;
      for (std::size_t i = 0; i < full.size(); ++i) {
        drawn += i < 48 * 40 ? full[i][3] != 0.5f : i < 2 * 48 * 40 && full[i][3] != 0;
        for (std::size_t ch = 0; ch < 4; ++ch) {
          const float halfStep = std::max(std::fabs(full[i][ch]), 1.0f / 16384) / 1024;
          ASSERT_NEAR(full[i][ch], fast[i][ch], halfStep)
              << "distance " << c.distance << " mode " << blend << " value " << i << " channel " << ch;
        }
      }
      EXPECT_GT(drawn, 10) << "the image covers part of the frame at distance " << c.distance;
    }
}

// Under a camera the per-pixel test loses its branch of one sample where no pixel the quad reaches
// takes it (not at a footprint near 1), and its sample counts are fixed for the draw where every such
// pixel takes 2 x 2 (not near 3, nor across a steeply turned image whose footprint passes 3); those
// sets draw the very bits of the full depth set and of the per-pixel set of mode 0.
TEST(ObjectShaders, DepthSetsWithoutTheOneSampleBranchDrawTheSameBits)
{
  struct Case {
    float distance, turn;
    ObjectSampling expected;
  } cases[] = {{60, 0.0f, ObjectSampling::Counts},    {90, 0.3f, ObjectSampling::Counts},
               {42, 0.0f, ObjectSampling::Footprint}, {116, 0.0f, ObjectSampling::Multiple},
               {50, 1.3f, ObjectSampling::Multiple},  {160, 0.2f, ObjectSampling::Multiple}};
  for (const Case& c : cases) {
    ObjectSampling chosen{};
    std::int32_t samples[2] = {0, 0};
    const auto full = drawUnderCamera(c.distance, c.turn, std::nullopt, 0, &chosen, nullptr, samples);
    ASSERT_EQ(chosen, c.expected) << "distance " << c.distance << " turn " << c.turn;
    if (chosen == ObjectSampling::Footprint)
      continue;
    if (chosen == ObjectSampling::Counts) {
      EXPECT_EQ(samples[0], 2) << "distance " << c.distance;
      EXPECT_EQ(samples[1], 2) << "distance " << c.distance;
    }
    const auto perPixel = drawUnderCamera(c.distance, c.turn, ObjectSampling::Footprint, 0);
    const auto counted = drawUnderCamera(c.distance, c.turn, chosen, 0, nullptr, samples);
    ASSERT_EQ(full.size(), counted.size());
    int drawn = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      drawn += i < 48 * 40 ? full[i][3] != 0.5f : i < 2 * 48 * 40 && full[i][3] != 0;
      ASSERT_EQ(std::memcmp(full[i].data(), perPixel[i].data(), sizeof full[i]), 0) << "value " << i;
      ASSERT_EQ(std::memcmp(full[i].data(), counted[i].data(), sizeof full[i]), 0)
          << "distance " << c.distance << " turn " << c.turn << " value " << i;
    }
    EXPECT_GT(drawn, 10) << "the image covers part of the frame at distance " << c.distance;
  }
}
