// The CPU copy's single-pixel writes against the put-pixel pass they stand in for: the same
// writes through both must leave the same 16-bit bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <epoxy/gl.h>

#include "GpuTestSupport.h"
#include "Media/Gpu/PixelWriteBatch.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Media/Image/PixelFormat.h"

namespace {

constexpr std::uint32_t kSide = 24;

std::vector<std::uint16_t> bits(Media::ResourceBuffer& image)
{
  std::vector<std::uint16_t> out(std::size_t(image.width()) * image.height() * 4);
  Media::CpuAccessBuffer::readTexture(image.texture(), image.width(), image.height(), image.format(), out.data(),
                                      image.width() * 8);
  return out;
}

bool nan(std::uint16_t h) { return (h & 0x7C00u) == 0x7C00u && (h & 0x3FFu); }

struct WidthLimit {
  explicit WidthLimit(Media::VectorWidth width) { Media::limitVectorWidth(width); }
  ~WidthLimit() { Media::limitVectorWidth(Media::VectorWidth::Avx512); }
};

struct Write {
  std::int64_t x, y;
  float color[4];
  std::int32_t blend;
};

} // namespace

TEST(PixelCpuImage, WritesWhatThePutPixelPassWrites)
{
  GpuTest::service();
  std::uint32_t seed = 777;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const auto unit = [&] { return float(next() % 100001) / 100000.0f; };
  std::vector<GpuTest::Pixel> start;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    const float a = unit();
    start.push_back({unit() * a, unit() * a * 3.0f - 1.0f, unit() * a, a});
  }
  // Every blend (and values past the pass's codes) over the same pixels again and again, with
  // colours from the scripts' forms and odd ones: past 1, negative, tiny, huge and not numbers.
  const float odd[] = {1.5f,
                       -0.25f,
                       1e-6f,
                       3e-5f,
                       70000.0f,
                       65519.0f,
                       std::numeric_limits<float>::infinity(),
                       1e-40f,
                       std::numeric_limits<float>::quiet_NaN(),
                       0.1f};
  const std::int32_t blends[] = {-1, 0, 1, 2, 3, 4, 9, -7};
  std::vector<Write> writes;
  for (int i = 0; i < 3000; ++i) {
    // The last rows are never written: they must come back as they were.
    Write w{std::int64_t(next() % (kSide + 2)) - 1, std::int64_t(next() % (kSide - 4)), {}, blends[next() % 8]};
    const float a = next() % 7 == 0 ? odd[next() % 10] : unit();
    for (int c = 0; c < 3; ++c)
      w.color[c] = (next() % 9 == 0 ? odd[next() % 10] : float(next() % 256) / 255.0f) * a;
    w.color[3] = a;
    writes.push_back(w);
  }

  std::shared_ptr<Media::ResourceBuffer> gpu = GpuTest::makeBuffer(kSide, kSide, start);
  std::shared_ptr<Media::ResourceBuffer> cpu = GpuTest::makeBuffer(kSide, kSide, start);
  ASSERT_EQ(bits(*gpu), bits(*cpu));
  ASSERT_TRUE(Media::PixelCpuImage::supports(*cpu));
  {
    Media::PixelWriteBatch batch;
    Media::PixelWriteBatch::Target target;
    target.resource = gpu;
    for (const Write& w : writes)
      batch.put(target, w.x, w.y, w.color, w.blend);
    batch.flush();
  }
  {
    Media::PixelCpuImage copy;
    copy.load(cpu);
    for (const Write& w : writes)
      copy.put(w.x, w.y, w.color, w.blend);
    copy.flush();
    EXPECT_EQ(copy.source(), nullptr);
  }
  const std::vector<std::uint16_t> expected = bits(*gpu), got = bits(*cpu);
  int differ = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != got[i] && !(nan(expected[i]) && nan(got[i])) && differ++ < 10)
      ADD_FAILURE() << "value " << i << " (pixel " << i / 4 << "): " << std::hex << expected[i] << " against "
                    << got[i];
  EXPECT_EQ(differ, 0);
}

TEST(PixelCpuImage, RoundsAsTheHalfFloatInstructionsDo)
{
  // The scalar rounding (a copy's tail, machines without F16C) against the vector one.
  constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f,     -0.0f,     1.0f,     0.1f,           1.0f / 3.0f,    65504.0f, 65519.99f,
                          65520.0f, -65520.0f, 1e10f,    6.1e-5f,        6.0975e-5f,     5.96e-8f, 2.98e-8f,
                          2.99e-8f, 1e-9f,     -3.1e-6f, 1.00048828125f, 1.00146484375f, 2049.0f,  2051.0f,
                          inf,      -inf,      nan,      1e-45f,         0.99999994f,    1.5e-5f,  0.500244140625f};
  constexpr std::size_t n = sizeof values / sizeof values[0];
  // Each value at every lane of a vector of eight, and alone (the scalar tail).
  for (std::size_t i = 0; i < n; ++i) {
    float eight[8];
    for (float& v : eight)
      v = values[i];
    std::uint16_t vector[8], scalar;
    Media::PixelCpuImage::toHalf(eight, vector, 8);
    Media::PixelCpuImage::toHalf(&values[i], &scalar, 1);
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(scalar, vector[3]);
    if (!std::isnan(values[i]))
      EXPECT_EQ(Media::PixelCpuImage::roundToHalf(values[i]), Media::halfToFloat(vector[0]));
  }
}

// What the CPU paths store (PixelCpuImage::toHalf, toward zero) is what the rasterizer's pixel
// shader stores into a half-float target, ties and values past the largest half included.
TEST(PixelCpuImage, StoresHalvesAsTheRasterizersDrawsDo)
{
  if (!GpuTest::service().softwareRasterizer)
    GTEST_SKIP() << "the CPU paths run only where the driver draws on the CPU";
  std::vector<float> values = {0.6f,       -0.6f,   1.0f / 3.0f, 0.99999994f, 1.00048828125f, 1.00146484375f,
                               2049.0f,    2051.0f, 65519.0f,    65520.0f,    70000.0f,       -1e10f,
                               6.0975e-5f, 3e-5f,   2.99e-8f,    8.9e-8f};
  const GLsizei n = GLsizei(values.size() / 4);
  GLuint source = 0, target = 0, framebuffer = 0, vertices = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &source);
  glTextureStorage2D(source, 1, GL_RGBA32F, n, 1);
  glTextureSubImage2D(source, 0, 0, 0, n, 1, GL_RGBA, GL_FLOAT, values.data());
  glCreateTextures(GL_TEXTURE_2D, 1, &target);
  glTextureStorage2D(target, 1, GL_RGBA16F, n, 1);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
  const auto shader = [](GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint program = glCreateProgram();
  glAttachShader(program,
                 shader(GL_VERTEX_SHADER, "#version 450\nvoid main() { gl_Position = vec4("
                                          "float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), "
                                          "0, 1); }\n"));
  glAttachShader(program,
                 shader(GL_FRAGMENT_SHADER, "#version 450\nlayout(binding = 0) uniform sampler2D s; out vec4 o;"
                                            "void main() { o = texelFetch(s, ivec2(gl_FragCoord.xy), 0); }\n"));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_TRUE(linked);
  glCreateVertexArrays(1, &vertices);
  // The device's state is put back afterwards: it binds some of it once.
  GLint framebufferBefore = 0, programBefore = 0, verticesBefore = 0, viewport[4];
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferBefore);
  glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &verticesBefore);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLboolean blend = glIsEnabled(GL_BLEND), scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, n, 1);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(program);
  glBindVertexArray(vertices);
  glBindTextureUnit(0, source);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<std::uint16_t> drawn(values.size()), computed(values.size());
  glGetTextureImage(target, 0, GL_RGBA, GL_HALF_FLOAT, GLsizei(drawn.size() * 2), drawn.data());
  glBindTextureUnit(0, 0);
  glBindVertexArray(GLuint(verticesBefore));
  glUseProgram(GLuint(programBefore));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(framebufferBefore));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (blend)
    glEnable(GL_BLEND);
  if (scissor)
    glEnable(GL_SCISSOR_TEST);
  glDeleteVertexArrays(1, &vertices);
  glDeleteProgram(program);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &source);
  glDeleteTextures(1, &target);
  Media::PixelCpuImage::toHalf(values.data(), computed.data(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(drawn[i], computed[i]) << values[i];
}

// The rasterizer stores every float toward zero into a half-float texel (draws, image stores,
// uploads and clears alike); clears take the nearest halves first, so that a colour of 0.6 is
// held as 0x38CD, not 0x38CC, and the store keeps it.
TEST(PixelCpuImage, ClearsTakeTheNearestHalves)
{
  GpuTest::service();
  const struct {
    float value;
    std::uint16_t nearest;
  } cases[] = {
      {0.6f, 0x38CD},        {0.2f, 0x3266},           {1.0f / 3.0f, 0x3555},    {-0.6f, 0xB8CD},
      {0.99999994f, 0x3C00}, {1.00048828125f, 0x3C00}, {1.00146484375f, 0x3C02}, {2049.0f, 0x6800},
      {2051.0f, 0x6802},     {65519.0f, 0x7BFF},       {6.0975e-5f, 0x03FF},     {3e-5f, 0x01F7},
      {2.98e-8f, 0x0000},    {2.99e-8f, 0x0001},       {0x1p-25f, 0x0000},       {0x3p-25f, 0x0002},
  };
  std::vector<float> colours;
  std::vector<std::uint16_t> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Media::PixelCpuImage::roundToNearestHalf(c.value), Media::halfToFloat(c.nearest));
    colours.push_back(c.value);
    expected.push_back(c.nearest);
  }
  // Past the largest half, infinities and NaN are left to the store.
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Media::PixelCpuImage::roundToNearestHalf(65520.0f), 65520.0f);
  EXPECT_EQ(Media::PixelCpuImage::roundToNearestHalf(-inf), -inf);
  EXPECT_TRUE(std::isnan(Media::PixelCpuImage::roundToNearestHalf(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::signbit(Media::PixelCpuImage::roundToNearestHalf(-1e-9f)));

  // An image cleared whole and in part, four channels a case.
  for (std::size_t i = 0; i < colours.size(); i += 4) {
    std::shared_ptr<Media::ResourceBuffer> image = GpuTest::makeBuffer(3, 2, std::vector<GpuTest::Pixel>(6));
    image->clear(&colours[i]);
    std::vector<std::uint16_t> got = bits(*image);
    for (std::size_t p = 0; p < 6; ++p)
      for (std::size_t ch = 0; ch < 4; ++ch)
        EXPECT_EQ(got[p * 4 + ch], expected[i + ch]) << "whole clear, value " << colours[i + ch];
    const float zero[4] = {0, 0, 0, 0};
    image->clear(zero);
    image->clear(&colours[i], 1, 0, 2, 1);
    got = bits(*image);
    for (std::size_t ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(got[4 + ch], expected[i + ch]) << "clear of a pixel, value " << colours[i + ch];
      EXPECT_EQ(got[ch], 0) << "a pixel outside the clear";
    }
  }
}

TEST(PixelCpuImage, ColourWordsStoreWhatOpaquePutsStore)
{
  // The LuaJIT prelude keeps opaque "col" writes into rows not made float as colour words; they
  // must end as put's own opaque stores would, whatever follows them: a put over the same pixel,
  // a blend that makes the row float, a read of the straight copy between writes.
  GpuTest::service();
  // Every vector width the machine has, the scalar steps too.
  const Media::VectorWidth machine = Media::vectorWidth();
  for (const auto width : {Media::VectorWidth::Scalar, Media::VectorWidth::Avx2, Media::VectorWidth::Avx512}) {
    if (width > machine)
      break;
    SCOPED_TRACE(int(width));
    const WidthLimit limit(width);
    std::uint32_t seed = 4242;
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    std::vector<GpuTest::Pixel> start;
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
      const float a = float(next() % 256) / 255.0f;
      start.push_back({float(next() % 256) / 255.0f * a, float(next() % 256) / 255.0f * a, 0.5f * a, a});
    }
    std::shared_ptr<Media::ResourceBuffer> byPut = GpuTest::makeBuffer(kSide, kSide, start);
    std::shared_ptr<Media::ResourceBuffer> byWord = GpuTest::makeBuffer(kSide, kSide, start);
    Media::PixelCpuImage reference, copy;
    reference.load(byPut);
    copy.load(byWord);
    copy.writable();
    Media::ImageBuffer straightPut(Media::FORMAT_B8G8R8A8_UNORM), straightWord(Media::FORMAT_B8G8R8A8_UNORM);
    straightPut.allocate(kSide, kSide, kSide * 4);
    straightWord.allocate(kSide, kSide, kSide * 4);
    const auto opaquePut = [&](std::uint32_t x, std::uint32_t y, std::uint32_t rgb) {
      const float opaque[4] = {float(rgb >> 16) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
                               1.0f};
      reference.put(x, y, opaque, -1);
      if (copy.readyRows()[y]) {
        copy.put(x, y, opaque, -1);
      } else {
        copy.colourWords()[y * kSide + x] = 0x1000000u | rgb;
        copy.colourRows()[y] = 1;
      }
    };
    // Every byte in every channel once, then writes of every kind in random order.
    for (std::uint32_t i = 0; i < 256; ++i)
      opaquePut(i % kSide, i / kSide, i << 16 | ((i * 7) & 255) << 8 | (255 - i));
    // An opaque put over a word in a row not made float replaces it.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (std::uint32_t x = 0; x < 4; ++x) {
      reference.put(x, 1, green, -1);
      copy.put(x, 1, green, -1);
    }
    const auto sameStraight = [&] {
      reference.straightInto(straightPut);
      copy.straightInto(straightWord);
      return std::memcmp(straightPut.row(0), straightWord.row(0), kSide * kSide * 4) == 0;
    };
    EXPECT_TRUE(sameStraight());
    const std::int32_t blends[] = {-1, -1, 0, 1, 2, 3};
    for (int i = 0; i < 4000; ++i) {
      const std::uint32_t x = next() % kSide, y = next() % (kSide - 2); // the last rows stay as they were
      if (i == 2000)
        EXPECT_TRUE(sameStraight());
      if (next() % 8 != 0) {
        opaquePut(x, y, next() & 0xFFFFFF);
      } else {
        const float a = next() % 2 ? 1.0f : 0.5f;
        const float color[4] = {0.25f * a, 0.75f * a, float(next() % 256) / 255.0f * a, a};
        const std::int32_t blend = blends[next() % 6];
        reference.put(x, y, color, blend);
        copy.put(x, y, color, blend);
      }
    }
    reference.flush();
    copy.flush();
    EXPECT_EQ(bits(*byWord), bits(*byPut));

    // Words a copy forgot (released, or dropped unflushed) never reach the next copy of the thread.
    for (const bool destroyed : {false, true}) {
      SCOPED_TRACE(destroyed);
      {
        Media::PixelCpuImage first;
        first.load(byWord);
        first.writable();
        for (std::uint32_t y = 0; y < kSide; y += 3) {
          first.colourWords()[y * kSide + 5] = 0x1FFFFFFu;
          first.colourRows()[y] = 1;
        }
        if (!destroyed)
          first.release();
      }
      Media::PixelCpuImage next;
      next.load(byPut);
      next.writable();
      for (std::uint32_t i = 0; i < kSide * kSide; ++i)
        ASSERT_EQ(next.colourWords()[i], 0u) << i;
      for (std::uint32_t y = 0; y < kSide; ++y)
        ASSERT_EQ(next.colourRows()[y], 0u) << y;
    }
  }
}
