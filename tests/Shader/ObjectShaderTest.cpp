// The 3D object shaders: depth with a soft intersection band, one layer of transparency in either
// drawing order, and the lighting pass skipping pixels without a surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <functional>

#include "Media/ConstantBufferCommon.h"

#include "GpuTestSupport.h"
#include "Media/Matrix.h"
#include "Media/RenderBuffer.h"
#include "Media/VertexList.h"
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

// A 24 x 16 image of random premultiplied pixels (every seventh fully transparent) drawn by `bind`
// with the blend mode into a 48 x 40 frame over a half-transparent background, placed by scale and
// turn (radians) about the frame's centre.
std::vector<GpuTest::Pixel> drawImage(float scale, float turn, const std::function<void()>& bind, int blend = 0)
{
  GpuTest::service();
  auto& set = Resource::SharedResourceSet::require();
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
  auto image = GpuTest::makeBuffer(24, 16, pixels);
  Media::RenderBuffer frame(10);
  frame.createTexture2D(48, 40);
  const float background[4] = {0.1f, 0.2f, 0.05f, 0.5f};
  frame.clear(background);
  Media::Float4x4 screen;
  screen.m[0][0] = 2.0f / 48;
  screen.m[1][1] = -2.0f / 40;
  screen.m[3][3] = 1;
  const Media::Float4x4 m = Media::transpose(Media::scaling(scale, scale, 1) * Media::rotationZ(turn) * screen);
  Shader::ObjectConstants k{};
  std::memcpy(k.projection, m.m, sizeof k.projection);
  k.alpha = 0.8f;
  k.blend = blend;
  set.shaders().objectConstants.update(&k);
  set.shaders().objectConstants.bind(0);
  set.samplers().get(0)->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(0)->bind();
  GpuTest::service().setRenderBufferTarget(frame);
  bind();
  GpuTest::service().setPixelShaderResource(0, image->getShaderResourceView());
  if (blend != 0)
    GpuTest::service().setPixelShaderResource(1, frame.copyFrame().getShaderResourceView());
  Media::VertexListQuadPosUvCommon::getQuad(24, 16).draw();
  GpuTest::service().clearPixelShaderResources(0, 2);
  GpuTest::service().unbindRenderTargets();
  auto copy = frame.createResourceBuffer(true);
  return GpuTest::readPixels(*copy);
}

} // namespace

TEST(ObjectShaders, BlendModeZeroSetsDrawWhatTheFullSetDraws)
{
  struct Case {
    float scale, turn;
    bool single;
  } cases[] = {{1.0f, 0.3f, true}, {1.7f, 0.0f, true}, {0.4f, 0.3f, false}, {0.6f, 1.2f, false}};
  for (const Case& c : cases) {
    const auto full = drawImage(
        c.scale, c.turn, [&] { c.single ? Media::bindTexturedSingleSampleShader() : Media::bindTexturedShader(); });
    const auto plain = drawImage(c.scale, c.turn, [&] { Media::bindTexturedPlainShader(c.single); });
    ASSERT_EQ(full.size(), plain.size());
    int drawn = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      drawn += full[i][3] != 0.5f;
      for (std::size_t ch = 0; ch < 4; ++ch)
        ASSERT_EQ(full[i][ch], plain[i][ch]) << "scale " << c.scale << " pixel " << i << " channel " << ch;
    }
    EXPECT_GT(drawn, 40) << "the image covers part of the frame at scale " << c.scale;
  }
}

TEST(ObjectShaders, AddModeSetsDrawWhatTheFullSetDraws)
{
  struct Case {
    float scale, turn;
    bool single;
  } cases[] = {{1.0f, 0.0f, true}, {1.0f, 0.3f, true}, {1.7f, 0.0f, true}, {0.4f, 0.3f, false}, {0.6f, 1.2f, false}};
  for (const Case& c : cases) {
    const auto full = drawImage(
        c.scale, c.turn, [&] { c.single ? Media::bindTexturedSingleSampleShader() : Media::bindTexturedShader(); }, 1);
    const auto add = drawImage(
        c.scale, c.turn, [&] { Media::bindTexturedAddShader(c.single); }, 1);
    ASSERT_EQ(full.size(), add.size());
    int drawn = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      drawn += full[i][3] != 0.5f;
      for (std::size_t ch = 0; ch < 4; ++ch)
        ASSERT_EQ(full[i][ch], add[i][ch]) << "scale " << c.scale << " pixel " << i << " channel " << ch;
    }
    EXPECT_GT(drawn, 40) << "the image covers part of the frame at scale " << c.scale;
  }
}
