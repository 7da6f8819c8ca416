// The CPU read-back of the float frame against the conversion passes it stands in for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace {

bool finite(std::uint16_t h) { return ((h >> 10) & 0x1F) != 0x1F; }

// 256 x 256 pixels: every finite 16-bit value once in red (and shuffled in green and blue), over
// alphas from a list of edge values and the whole range of [0, 1].
std::shared_ptr<Media::ImageBuffer> everyHalf()
{
  auto image = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, 256, 256);
  const std::uint16_t edges[] = {0x0000, 0x3C00, 0x3800, 0x3400, 0x3555, 0x1C00, 0x3A00, 0x3E00,
                                 0xB800, 0x0001, 0x03FF, 0x8000, 0x3BFF, 0x2E66, 0x4000, 0x0400};
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < 65536; ++i) {
    seed = seed * 1664525u + 1013904223u;
    std::uint16_t c[4] = {std::uint16_t(i), std::uint16_t(i * 7 + 3), std::uint16_t(i * 13 + 5),
                          i % 4 == 0 ? edges[(i / 4) % 16] : std::uint16_t((seed >> 16) % 0x3C01)};
    for (std::uint16_t& h : c)
      if (!finite(h))
        h = 0;
    std::memcpy(image->row(i / 256) + (i % 256) * 8, c, 8);
  }
  return image;
}

// The same values over alphas of 1 and 0 (+0 and -0) in runs of whole vector steps, with the
// random alphas between: the conversion skips the division where every alpha is 1 or 0.
std::shared_ptr<Media::ImageBuffer> wholeAlphas()
{
  auto image = everyHalf();
  for (std::uint32_t i = 0; i < 65536; ++i) {
    std::uint16_t* alpha = reinterpret_cast<std::uint16_t*>(image->row(i / 256) + (i % 256) * 8) + 3;
    switch ((i / 4) % 4) {
    case 0:
      *alpha = 0x3C00;
      break;
    case 1:
      *alpha = i % 2 ? 0x8000 : 0;
      break;
    case 2:
      *alpha = i % 2 ? 0x3C00 : 0;
      break;
    }
  }
  return image;
}

// The same values with whole vector steps of +0 in every channel (which skip the conversion), and
// steps that are +0 but for one -0 or one smallest subnormal, between them.
std::shared_ptr<Media::ImageBuffer> zeroSteps()
{
  auto image = everyHalf();
  for (std::uint32_t i = 0; i < 65536; i += 4) {
    const std::uint32_t kind = (i / 4) % 3;
    if (kind == 2)
      continue;
    std::uint8_t* step = image->row(i / 256) + (i % 256) * 8;
    std::memset(step, 0, 32);
    if (kind == 1) {
      const std::uint16_t odd = (i / 12) % 2 ? 0x8000 : 0x0001;
      std::memcpy(step + 2 * ((i / 12) % 16), &odd, 2);
    }
  }
  return image;
}

struct Case {
  std::uint32_t format;
  bool straight;
  Media::PixelShader Shader::PixelShaderList::*pass;
  bool display = false; // the capture made for the screen
};

} // namespace

TEST(HalfFloatPixels, HalfToFloatDecodesEveryKind)
{
  EXPECT_EQ(Media::halfToFloat(0x3C00), 1.0f);
  EXPECT_EQ(Media::halfToFloat(0xC000), -2.0f);
  EXPECT_EQ(Media::halfToFloat(0x0001), std::ldexp(1.0f, -24)); // smallest subnormal
  EXPECT_EQ(Media::halfToFloat(0x7BFF), 65504.0f);
  EXPECT_TRUE(std::isinf(Media::halfToFloat(0x7C00)));
  EXPECT_TRUE(std::isnan(Media::halfToFloat(0x7E00)));
  EXPECT_TRUE(std::signbit(Media::halfToFloat(0x8000)));
}

TEST(HalfFloatPixels, ReadBackEqualsTheConversionPassesOnEveryValue)
{
  GpuTest::service();
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  for (const auto& image : {everyHalf(), wholeAlphas(), zeroSteps()}) {
    Media::ResourceBuffer source(*image);
    Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
    frame.createTexture2D(256, 256);
    list.copy.drawViewToRenderBuffer(frame, source.getShaderResourceView(), nullptr);

    const Case cases[] = {
        {Media::FORMAT_R8G8B8A8_UNORM, true, &Shader::PixelShaderList::unpremultiply},
        {Media::FORMAT_R8G8B8A8_UNORM, false, &Shader::PixelShaderList::clampPremultiplied},
        {Media::FORMAT_B8G8R8A8_UNORM, true, &Shader::PixelShaderList::unpremultiply},
        {Media::FORMAT_B8G8R8A8_UNORM, false, &Shader::PixelShaderList::clampPremultiplied},
        {Media::FORMAT_B8G8R8X8_UNORM, true, &Shader::PixelShaderList::opaqueCopy},
        {Media::FORMAT_R8G8B8A8_UNORM, false, &Shader::PixelShaderList::copy},            // a frame's capture
        {Media::FORMAT_B8G8R8X8_UNORM, true, &Shader::PixelShaderList::opaqueCopy, true}, // the preview's
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      Media::RenderBuffer pass(c.format);
      pass.createTexture2D(256, 256);
      (list.*c.pass).drawViewToRenderBuffer(pass, frame.getShaderResourceView(), nullptr);
      const auto expected = pass.copyToImage();
      std::shared_ptr<Media::ImageBuffer> actual;
      Media::FrameCaptureHolder holder;
      if (c.pass == &Shader::PixelShaderList::copy || c.display) {
        holder.display = c.display;
        Media::captureFrameImage(holder, frame);
        actual = holder.image;
      } else {
        actual = frame.convertToImage(c.format, c.straight);
      }
      ASSERT_TRUE(actual);
      ASSERT_EQ(actual->width(), 256u);
      ASSERT_EQ(actual->pitch(), expected->pitch());
      int mismatches = 0;
      for (std::uint32_t y = 0; y < 256 && mismatches < 5; ++y)
        for (std::uint32_t x = 0; x < 256 * 4 && mismatches < 5; ++x) {
          const int want = expected->row(y)[x], got = actual->row(y)[x];
          // BGRX stores whatever alpha the pass wrote; both write 1.
          if (want != got) {
            ++mismatches;
            ADD_FAILURE() << "case " << k << " pixel " << y * 256 + x / 4 << " channel " << x % 4 << ": pass " << want
                          << ", read-back " << got;
          }
        }
    }
  }
}

TEST(HalfFloatPixels, EveryVectorWidthConvertsAsTheScalarSteps)
{
  // The test above holds the machine's widest path to the passes; the narrower ones must give its
  // bytes, in every layout. 255 of the 256 pixels a row: the last ones take the scalar tail, and
  // the bytes of a row past its pixels stay as they were. The three-byte rows are the four-byte
  // BGRA rows without their alphas.
  const Media::VectorWidth machine = Media::vectorWidth();
  const Media::HalfTo8 modes[] = {Media::HalfTo8::Clamp, Media::HalfTo8::ClampPremultiplied, Media::HalfTo8::Straight,
                                  Media::HalfTo8::Opaque};
  constexpr std::size_t kPitch = 256 * 4;
  for (const auto& image : {everyHalf(), wholeAlphas(), zeroSteps()})
    for (const Media::HalfTo8 mode : modes)
      for (const std::uint32_t w : {255u, 4u, 6u, 9u}) {
        std::vector<std::uint8_t> bgra;
        for (const Media::Layout8 layout : {Media::Layout8::Rgba, Media::Layout8::Bgra, Media::Layout8::Bgr}) {
          const std::size_t bpp = layout == Media::Layout8::Bgr ? 3 : 4;
          std::vector<std::uint8_t> scalar;
          for (const auto width : {Media::VectorWidth::Scalar, Media::VectorWidth::Avx2, Media::VectorWidth::Avx512}) {
            if (width > machine)
              break;
            Media::limitVectorWidth(width);
            std::vector<std::uint8_t> out(256 * kPitch, 0xCD);
            Media::convertHalfRowsHere(image->data(), image->pitch(), out.data(), kPitch, w, 256, mode, layout);
            Media::limitVectorWidth(Media::VectorWidth::Avx512);
            if (scalar.empty())
              scalar = out;
            else
              ASSERT_EQ(out, scalar) << "width " << int(width) << " mode " << int(mode) << " layout " << int(layout)
                                     << " pixels " << w;
          }
          for (std::size_t y = 0; y < 256; ++y)
            for (std::size_t i = w * bpp; i < kPitch; ++i)
              ASSERT_EQ(scalar[y * kPitch + i], 0xCD) << "layout " << int(layout) << " pixels " << w << " row " << y;
          if (layout == Media::Layout8::Bgra)
            bgra = scalar;
          if (layout == Media::Layout8::Bgr)
            for (std::size_t y = 0; y < 256; ++y)
              for (std::size_t x = 0; x < w; ++x)
                ASSERT_EQ(std::memcmp(&scalar[y * kPitch + 3 * x], &bgra[y * kPitch + 4 * x], 3), 0)
                    << "mode " << int(mode) << " pixel " << x << " row " << y;
        }
      }
}

TEST(HalfFloatPixels, OddWidthsAndNonFiniteValuesConvertOnTheCpu)
{
  // 5 pixels: four through the vector path and one through the scalar tail.
  const std::uint16_t nan = 0x7E00, inf = 0x7C00;
  const std::uint16_t in[5][4] = {{nan, 0x3800, inf, 0x3C00},
                                  {0x3800, 0x3800, 0x3800, 0x3800},
                                  {0x3C00, 0, 0, 0},
                                  {0xBC00, 0x4000, 0x3400, 0x3C00},
                                  {0x3400, 0x3400, 0x3400, 0x3800}};
  std::uint8_t out[5 * 4];
  Media::convertHalfRows(reinterpret_cast<const std::uint8_t*>(in), sizeof in, out, sizeof out, 5, 1,
                         Media::HalfTo8::Straight, true);
  const std::uint8_t want[5 * 4] = {255, 128, 0,  255, 255, 255, 255, 128, 0,   0,
                                    0,   0,   64, 255, 0,   255, 128, 128, 128, 128};
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(out[i], want[i]) << "byte " << i;
}

// The frame is read back in bands on several threads, a few rows at a time: frames whose height
// is no multiple of the bands or of their steps arrive whole and in order, one row as well.
TEST(HalfFloatPixels, BandedReadBackKeepsEveryRowInPlace)
{
  GpuTest::service();
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  // The last one is read in a band on every thread of the pool, its rows in partial chunks.
  for (const auto [w, h] : {std::pair{7u, 83u}, {3u, 1u}, {40u, 35u}, {1024u, 1100u}}) {
    auto image = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, w, h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        // Distinct rows in red and green, columns in blue, opaque.
        const std::uint16_t c[4] = {std::uint16_t(0x2000 + y * 37), std::uint16_t(0x3B00 - y * 3),
                                    std::uint16_t(0x2400 + x * 11), 0x3C00};
        std::memcpy(image->row(y) + x * 8, c, 8);
      }
    Media::ResourceBuffer source(*image);
    Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
    frame.createTexture2D(w, h);
    list.copy.drawViewToRenderBuffer(frame, source.getShaderResourceView(), nullptr);
    const auto actual = frame.convertToImage(Media::FORMAT_R8G8B8A8_UNORM, false);
    auto expected = Media::createImageBuffer(Media::FORMAT_R8G8B8A8_UNORM, w, h);
    Media::convertHalfRowsHere(image->data(), image->pitch(), expected->data(), expected->pitch(), w, h,
                               Media::HalfTo8::ClampPremultiplied, false);
    for (std::uint32_t y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(actual->row(y), expected->row(y), std::size_t(w) * 4), 0)
          << w << " x " << h << " row " << y;
  }
}

// A capture never writes into an image someone still holds (the screen's bitmap shows it without a
// copy): each frame goes to an image nobody else holds.
TEST(HalfFloatPixels, CapturesLeaveHeldImagesAlone)
{
  GpuTest::service();
  Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
  frame.createTexture2D(8, 4);
  Media::FrameCaptureHolder holder;
  holder.display = true;
  std::vector<std::shared_ptr<Media::ImageBuffer>> shown;
  for (int i = 0; i < 6; ++i) {
    const float rgba[4] = {float(i) / 5.0f, 0.5f, 0, 1};
    frame.clear(rgba);
    Media::captureFrameImage(holder, frame);
    ASSERT_EQ(holder.image->format(), Media::FORMAT_B8G8R8X8_UNORM);
    // The first two stay held to the end; the others are let go after the next capture.
    shown.push_back(holder.image);
    if (shown.size() > 3)
      shown.erase(shown.begin() + 2);
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const int n = k < 2 ? int(k) : i - int(shown.size()) + 1 + int(k);
      const std::uint8_t* p = shown[k]->row(3) + 7 * 4;
      EXPECT_EQ(p[2], std::lround(255.0 * n / 5)) << "frame " << i << ", image of frame " << n;
      EXPECT_EQ(p[1], 128);
      EXPECT_EQ(p[3], 255);
    }
  }
}

// A frame cleared and then written only in places is read only there (the rows and columns of the
// written rectangles): the rest is the conversion of a cleared pixel. Each setup (on the same frame, so that the later clears clear only what was
// written) against reading every pixel, in every mode, with two bands; captures also into the
// same image setup after setup, which keeps the rows that hold the clear already.
TEST(HalfFloatPixels, ReadBackOfWrittenPartsGivesWhatReadingEveryPixelGives)
{
  GpuTest::service();
  constexpr std::uint32_t W = 700, H = 800;
  Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
  frame.createTexture2D(W, H);
  const auto image = [](std::uint32_t w, std::uint32_t h) {
    auto pixels = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, w, h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint16_t c[4] = {std::uint16_t(0x2000 + (y * 37) % 2000), std::uint16_t(0x3000 + (x * 13) % 2000),
                                    std::uint16_t(0x3400 + (x + y) % 1000), std::uint16_t(0x3800 + (x * y) % 1000)};
        std::memcpy(pixels->row(y) + x * 8, c, 8);
      }
    return std::make_unique<Media::ResourceBuffer>(*pixels);
  };
  struct Copy {
    std::int32_t x, y;
    std::uint32_t w, h;
  };
  const struct {
    float clear[4];
    std::vector<Copy> copies;
  } setups[] = {
      {{0.21f, 0.42f, 0.07f, 0.7f}, {}},                    // nothing written: every pixel the clear
      {{0, 0, 0, 0}, {{37, 301, 123, 257}}},                // inside
      {{0, 0, 0, 0}, {{0, 0, 50, 40}, {300, 500, 60, 60}}}, // from the top left corner
      {{0, 0, 0, 0}, {{600, 700, 100, 100}}},               // to the bottom right corner
      {{0, 0, 0, 0}, {{0, 200, W, 100}}},                   // whole rows
      // Several on the same rows: the columns between them are not read.
      {{0, 0, 0, 0}, {{10, 100, 80, 50}, {400, 120, 90, 70}, {200, 110, 30, 200}, {640, 90, 60, 30}}},
      // Gaps narrower than one read, overlaps, one rectangle inside another's rows, the left edge.
      {{0, 0, 0, 0}, {{0, 300, 40, 40}, {60, 310, 20, 100}, {90, 280, 300, 10}, {100, 600, 50, 50}}},
  };
  Media::FrameCaptureHolder kept[2];
  kept[0].display = true;
  for (std::size_t s = 0; s < std::size(setups); ++s) {
    frame.clear(setups[s].clear);
    for (const Copy& c : setups[s].copies)
      ASSERT_TRUE(frame.copyOverClear(*image(c.w, c.h), c.x, c.y));
    ASSERT_TRUE(frame.writtenSinceClear());
    for (int mode = 0; mode < 4; ++mode) {
      std::shared_ptr<Media::ImageBuffer> got[2];
      for (int every = 0; every < 2; ++every) {
        Media::RenderBuffer::setReadOnlyWritten(every == 0);
        if (mode < 2) {
          Media::FrameCaptureHolder holder;
          holder.display = mode == 0;
          Media::captureFrameImage(holder, frame);
          got[every] = holder.image;
        } else {
          got[every] =
              frame.convertToImage(mode == 2 ? Media::FORMAT_R8G8B8A8_UNORM : Media::FORMAT_B8G8R8A8_UNORM, mode == 2);
        }
        Media::RenderBuffer::setReadOnlyWritten(true);
        ASSERT_TRUE(got[every]);
      }
      for (std::uint32_t y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(got[0]->row(y), got[1]->row(y), std::size_t(W) * 4), 0)
            << "setup " << s << " mode " << mode << " row " << y;
      if (mode < 2) {
        Media::captureFrameImage(kept[mode], frame);
        for (std::uint32_t y = 0; y < H; ++y)
          ASSERT_EQ(std::memcmp(kept[mode].image->row(y), got[1]->row(y), std::size_t(W) * 4), 0)
              << "setup " << s << " mode " << mode << " row " << y << " into the same image";
      }
    }
  }
}

// A writer's bitmap made straight from the read-back holds the bytes that the image of rows gives
// through ImageBuffer::convertTo: rows bottom up, three bytes a pixel padded with zeros (a width of
// 701), or four, over two bands, with the frame read in part or whole, in recycled memory that
// held other bytes.
TEST(HalfFloatPixels, BitmapsReadStraightHoldTheConvertedRows)
{
  GpuTest::service();
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  constexpr std::uint32_t W = 701, H = 800;
  auto pixels = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, W, H);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const std::uint16_t c[4] = {std::uint16_t(0x2000 + (y * 37) % 2000), std::uint16_t(0x3000 + (x * 13) % 2000),
                                  std::uint16_t(0x3400 + (x + y) % 1000), std::uint16_t(0x3800 + (x * y) % 1100)};
      std::memcpy(pixels->row(y) + x * 8, c, 8);
    }
  Media::ResourceBuffer source(*pixels);
  auto part = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, 90, 300);
  std::memcpy(part->data(), pixels->data(), part->size());
  Media::ResourceBuffer small(*part);
  Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
  frame.createTexture2D(W, H);
  for (const bool whole : {false, true}) {
    if (whole) {
      list.copy.drawViewToRenderBuffer(frame, source.getShaderResourceView(), nullptr);
    } else {
      const float clear[4] = {0, 0, 0, 0};
      frame.clear(clear);
      ASSERT_TRUE(frame.copyOverClear(small, 13, 250));
      ASSERT_TRUE(frame.copyOverClear(small, 600, 450));
    }
    for (const auto [format, straight] : {std::pair{Media::FORMAT_B8G8R8X8_UNORM, true},
                                          {Media::FORMAT_B8G8R8A8_UNORM, true},
                                          {Media::FORMAT_B8G8R8A8_UNORM, false}}) {
      const auto rows = frame.convertToImage(format, straight);
      const Media::BitmapInfoHeader header = rows->getBitmapInfoHeader();
      std::vector<std::uint8_t> expected(header.biSizeImage, 0);
      rows->convertTo(header, expected.data());
      // Memory of other bytes for the bitmap to take.
      {
        auto dirty = Media::createRecycledImageBuffer(format, W, H);
        std::memset(dirty->data(), 0xA5, dirty->size());
      }
      const auto bitmap = frame.convertToBitmap(format, straight);
      ASSERT_TRUE(bitmap->holdsBitmap());
      EXPECT_EQ(bitmap->getBitmapInfoHeader().biSizeImage, header.biSizeImage);
      std::vector<std::uint8_t> actual(header.biSizeImage, 0xEE);
      bitmap->convertTo(header, actual.data());
      ASSERT_TRUE(std::memcmp(bitmap->data(), actual.data(), actual.size()) == 0);
      for (std::uint32_t y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(&actual[y * bitmap->pitch()], &expected[y * bitmap->pitch()], bitmap->pitch()), 0)
            << "format " << format << " straight " << straight << " whole " << whole << " bitmap row " << y;
    }
  }
}

// Reading the frame's rows as framebuffer pixels gives the bytes that reading them as texture
// images gives, for every read-back (captures, images, bitmaps), over a frame read in bands on
// every thread of the pool, written whole or in parts over its clear.
TEST(HalfFloatPixels, FramebufferReadsGiveWhatTextureImageReadsGive)
{
  GpuTest::service();
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  constexpr std::uint32_t W = 1101, H = 1000;
  // Every finite value and the edge alphas, over and over.
  const auto values = everyHalf();
  auto pixels = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, W, H);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const std::uint32_t i = (y * W + x) % 65536;
      std::memcpy(pixels->row(y) + x * 8, values->row(i / 256) + (i % 256) * 8, 8);
    }
  Media::ResourceBuffer source(*pixels);
  auto part = Media::createImageBuffer(Media::FORMAT_R16G16B16A16_FLOAT, 300, 420);
  for (std::uint32_t y = 0; y < part->height(); ++y)
    std::memcpy(part->row(y), pixels->row(y + 100), std::size_t(part->width()) * 8);
  Media::ResourceBuffer small(*part);
  Media::RenderBuffer frame(Media::FORMAT_R16G16B16A16_FLOAT);
  frame.createTexture2D(W, H);
  struct Read {
    const char* name;
    std::function<std::shared_ptr<Media::ImageBuffer>()> run;
  };
  const Read reads[] = {
      {"preview capture",
       [&] {
         Media::FrameCaptureHolder holder;
         holder.display = true;
         Media::captureFrameImage(holder, frame);
         return holder.image;
       }},
      {"capture",
       [&] {
         Media::FrameCaptureHolder holder;
         Media::captureFrameImage(holder, frame);
         return holder.image;
       }},
      {"straight RGBA", [&] { return frame.convertToImage(Media::FORMAT_R8G8B8A8_UNORM, true); }},
      {"premultiplied BGRA", [&] { return frame.convertToImage(Media::FORMAT_B8G8R8A8_UNORM, false); }},
      {"24-bit bitmap", [&] { return frame.convertToBitmap(Media::FORMAT_B8G8R8X8_UNORM, true); }},
      {"32-bit bitmap", [&] { return frame.convertToBitmap(Media::FORMAT_B8G8R8A8_UNORM, true); }},
  };
  for (const bool whole : {true, false}) {
    if (whole) {
      list.copy.drawViewToRenderBuffer(frame, source.getShaderResourceView(), nullptr);
    } else {
      const float clear[4] = {0, 0, 0, 0};
      frame.clear(clear);
      ASSERT_TRUE(frame.copyOverClear(small, 17, 90));
      ASSERT_TRUE(frame.copyOverClear(small, 700, 500));
    }
    for (const Read& read : reads) {
      std::shared_ptr<Media::ImageBuffer> got[2];
      for (int texture = 0; texture < 2; ++texture) {
        Media::RenderBuffer::setReadThroughFramebuffer(texture == 0);
        got[texture] = read.run();
        Media::RenderBuffer::setReadThroughFramebuffer(true);
        ASSERT_TRUE(got[texture]);
      }
      ASSERT_EQ(got[0]->pitch(), got[1]->pitch());
      ASSERT_EQ(got[0]->height(), H);
      // The pixels of each row; the bytes past them are left as the allocation had them.
      const std::size_t rowBytes = got[0]->holdsBitmap()
                                       ? std::size_t(W) * (got[0]->getBitmapInfoHeader().biBitCount / 8)
                                       : std::size_t(W) * Media::ImageBuffer::bytesPerPixel(got[0]->format());
      ASSERT_LE(rowBytes, got[0]->pitch());
      for (std::uint32_t y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(got[0]->data() + std::size_t(y) * got[0]->pitch(),
                              got[1]->data() + std::size_t(y) * got[1]->pitch(), rowBytes),
                  0)
            << read.name << " whole " << whole << " row " << y;
    }
  }
}
