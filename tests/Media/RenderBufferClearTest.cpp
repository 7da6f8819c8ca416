// A frame cleared to the colour of its last clear is cleared again only where it was written since:
// every pixel holds the colour afterwards, whatever wrote it and however often.
#include <array>
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <functional>

#include "GpuTestSupport.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"

namespace {

constexpr float kBackground[4] = {0.25f, 0.5f, 0.125f, 1};
constexpr float kInk[4] = {1, 0, 0, 1};

// Fills [x0, x1) x [y0, y1) through a render-target bind of the frame, announced as its bound or not.
void fill(Media::RenderBuffer& frame, int x0, int y0, int x1, int y1, bool bounded)
{
  if (bounded)
    frame.boundNextWrite(x0, y0, x1, y1);
  GpuTest::service().setRenderBufferTarget(frame);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glClearBufferfv(GL_COLOR, 0, kInk);
  glDisable(GL_SCISSOR_TEST);
  GpuTest::service().unbindRenderTargets();
}

// How many pixels differ from the colour.
int pixelsNotOf(Media::RenderBuffer& frame, const float (&colour)[4])
{
  auto copy = frame.createResourceBuffer(true);
  int wrong = 0;
  for (const GpuTest::Pixel& p : GpuTest::readPixels(*copy))
    wrong += p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2] || p[3] != colour[3];
  return wrong;
}

} // namespace

TEST(RenderBufferClear, EveryWrittenPixelIsClearedAgain)
{
  GpuTest::service();
  struct Case {
    const char* what;
    std::function<void(Media::RenderBuffer&)> write;
  } cases[] = {
      {"a bounded draw", [](Media::RenderBuffer& f) { fill(f, 3, 5, 20, 9, true); }},
      {"two bounded draws", [](Media::RenderBuffer& f) { fill(f, 0, 0, 4, 4, true), fill(f, 30, 20, 40, 30, true); }},
      {"a draw without bounds", [](Media::RenderBuffer& f) { fill(f, 10, 10, 12, 12, false); }},
      {"an unordered-access write",
       [](Media::RenderBuffer& f) {
         glClearTexSubImage(f.getUnorderedAccessView(), 0, 7, 7, 0, 3, 3, 1, GL_RGBA, GL_FLOAT, kInk);
       }},
      {"more bounded draws than are kept apart",
       [](Media::RenderBuffer& f) {
         for (int i = 0; i < 20; ++i)
           fill(f, i * 2, i, i * 2 + 1, i + 1, true);
       }},
  };
  for (const Case& c : cases) {
    Media::RenderBuffer frame(10);
    frame.createTexture2D(40, 30);
    frame.clear(kBackground);
    c.write(frame);
    ASSERT_GT(pixelsNotOf(frame, kBackground), 0) << c.what;
    frame.clear(kBackground);
    EXPECT_EQ(pixelsNotOf(frame, kBackground), 0) << c.what;
    // Once more, with nothing written in between.
    frame.clear(kBackground);
    EXPECT_EQ(pixelsNotOf(frame, kBackground), 0) << c.what;
  }
}

TEST(RenderBufferClear, AnotherColourOrANewSizeClearsEverything)
{
  GpuTest::service();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(40, 30);
  frame.clear(kInk);
  frame.clear(kBackground);
  fill(frame, 1, 1, 5, 5, true);
  frame.clear(kInk);
  EXPECT_EQ(pixelsNotOf(frame, kInk), 0);
  frame.createTexture2D(50, 20);
  fill(frame, 1, 1, 5, 5, true);
  frame.clear(kInk);
  EXPECT_EQ(pixelsNotOf(frame, kInk), 0);
}

// A frame whose texture went out as an image takes one again when it is next made (the image's,
// once released) and clears it whole; the image keeps the frame's pixels.
TEST(RenderBufferClear, AFrameTakenOutAsAnImageTakesATextureAgain)
{
  GpuTest::service();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(8, 6);
  frame.clear(kInk);
  auto image = frame.takeImage();
  for (const GpuTest::Pixel& p : GpuTest::readPixels(*image))
    EXPECT_EQ(p, (GpuTest::Pixel{kInk[0], kInk[1], kInk[2], kInk[3]}));
  const std::uint32_t released = image->texture();
  image.reset();
  frame.createTexture2D(8, 6);
  EXPECT_EQ(frame.texture(), released);
  frame.clear(kBackground);
  EXPECT_EQ(pixelsNotOf(frame, kBackground), 0);
}

// A whole clear waits for the frame's next use: a copy over every pixel makes it unneeded, any
// other use sees it made first, also one that comes after another target was bound.
TEST(RenderBufferClear, AWaitingClearIsSeenByEveryUse)
{
  GpuTest::service();
  constexpr float kTransparent[4] = {0, 0, 0, 0};
  const auto image = [](std::uint32_t w, std::uint32_t h) {
    auto b = Media::ResourceBuffer::create(w, h, 10);
    b->clear(kBackground);
    return b;
  };
  const auto pixelsOf = [](Media::ResourceBuffer& b, const float(&colour)[4]) {
    int n = 0;
    for (const GpuTest::Pixel& p : GpuTest::readPixels(b))
      n += p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2] && p[3] == colour[3];
    return n;
  };
  struct Case {
    const char* what;
    // Uses the frame right after the clear; answers the pixels that use leaves to be counted.
    std::function<std::unique_ptr<Media::ResourceBuffer>(Media::RenderBuffer&)> use;
    int background, transparent; // pixels of each colour seen
  } cases[] = {
      {"a copy over every pixel",
       [&](Media::RenderBuffer& f) {
         EXPECT_TRUE(f.copyOverClear(*image(40, 30), 0, 0));
         return f.createResourceBuffer(true);
       },
       1200, 0},
      {"a copy over part of it",
       [&](Media::RenderBuffer& f) {
         EXPECT_TRUE(f.copyOverClear(*image(10, 5), 3, 4));
         return f.createResourceBuffer(true);
       },
       50, 1150},
      {"a read", [](Media::RenderBuffer& f) { return f.createResourceBuffer(true); }, 0, 1200},
      {"the texture taken", [](Media::RenderBuffer& f) { return f.takeImage(); }, 0, 1200},
      {"a hand-over",
       [](Media::RenderBuffer& f) {
         f.handOver();
         return f.createResourceBuffer(true);
       },
       0, 1200},
      {"the texture name",
       [](Media::RenderBuffer& f) {
         auto out = Media::ResourceBuffer::create(40, 30, 10, Media::ResourceBuffer::Contents::Overwritten);
         glCopyImageSubData(f.texture(), GL_TEXTURE_2D, 0, 0, 0, 0, out->texture(), GL_TEXTURE_2D, 0, 0, 0, 0, 40, 30,
                            1);
         return out;
       },
       0, 1200},
      {"a draw",
       [](Media::RenderBuffer& f) {
         fill(f, 0, 0, 2, 1, true);
         return f.createResourceBuffer(true);
       },
       0, 1198},
      // A pass that reads the frame into another image binds that image first: the clear made
      // then leaves the bound target and its scissor as they were.
      {"a read as a source under another bound target",
       [&](Media::RenderBuffer& f) {
         auto out = image(40, 30);
         GpuTest::service().setResourceBufferTarget(*out);
         glEnable(GL_SCISSOR_TEST);
         glScissor(0, 0, 4, 1);
         f.getShaderResourceView();
         glClearBufferfv(GL_COLOR, 0, kTransparent);
         glDisable(GL_SCISSOR_TEST);
         GpuTest::service().unbindRenderTargets();
         EXPECT_EQ(pixelsNotOf(f, kTransparent), 0);
         return out;
       },
       1196, 4},
  };
  for (const Case& c : cases) {
    Media::RenderBuffer frame(10);
    frame.createTexture2D(40, 30);
    fill(frame, 0, 0, 40, 30, false);
    frame.clear(kBackground); // replaced by the next clear before any use
    frame.clear(kTransparent);
    const auto seen = c.use(frame);
    EXPECT_EQ(pixelsOf(*seen, kBackground), c.background) << c.what;
    EXPECT_EQ(pixelsOf(*seen, kTransparent), c.transparent) << c.what;
  }
}

// What a frame reads back as written is what was drawn since its last clear, also after a whole
// clear that is still waiting and a draw announced with a tighter cover before it.
TEST(RenderBufferClear, AClearForgetsTheCoversOfWhatWasWrittenBefore)
{
  GpuTest::service();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(40, 30);
  const float transparent[4] = {0, 0, 0, 0};
  frame.clear(transparent);
  frame.boundNextWrite(0, 0, 40, 30, {{2, 2, 6, 6}});
  GpuTest::service().setRenderBufferTarget(frame);
  GpuTest::service().unbindRenderTargets();
  frame.clear(transparent);
  fill(frame, 20, 10, 30, 20, true);
  const auto written = frame.writtenRectsSinceClear();
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, (std::vector<std::array<std::int32_t, 4>>{{20, 10, 30, 20}}));
}

// An image that is transparent +0 outside a part of it, copied over the frame's clear of +0,
// gives the pixels a copy of all of it gives; what the clear still owed under the image goes with
// the copy, and only that part counts as written.
TEST(RenderBufferClear, AnImageClearOutsideAPartCopiesThatPart)
{
  GpuTest::service();
  constexpr float kTransparent[4] = {0, 0, 0, 0};
  struct Case {
    const char* what;
    std::array<std::int32_t, 4> earlier; // written before the last clear (none: empty)
    std::uint32_t imageWidth, imageHeight;
    bool writtenAfterItsPart; // the image is written again after it said where it is clear
    std::vector<std::array<std::int32_t, 4>> written;
  } cases[] = {
      {"nothing owed", {0, 0, 0, 0}, 40, 30, false, {{10, 10, 20, 15}}},
      {"an owed clear under the image", {30, 20, 35, 25}, 40, 30, false, {{10, 10, 20, 15}}},
      {"an owed clear beside the image", {30, 20, 35, 25}, 25, 18, false, {{10, 10, 20, 15}}},
      {"a write after the image said so", {30, 20, 35, 25}, 40, 30, true, {{0, 0, 40, 30}}},
  };
  for (const Case& c : cases) {
    Media::RenderBuffer frame(10);
    frame.createTexture2D(40, 30);
    frame.clear(kTransparent);
    if (c.earlier[2] > c.earlier[0])
      fill(frame, c.earlier[0], c.earlier[1], c.earlier[2], c.earlier[3], true);
    frame.clear(kTransparent);
    auto image = Media::ResourceBuffer::create(c.imageWidth, c.imageHeight, 10);
    image->clear(kInk, 10, 10, 20, 15);
    image->setClearOutside({10, 10, 20, 15});
    int ink = 50;
    if (c.writtenAfterItsPart) {
      image->clear(kInk, 0, 0, 2, 2);
      ink += 4;
    }
    EXPECT_EQ(image->clearOutside().has_value(), !c.writtenAfterItsPart) << c.what;
    ASSERT_TRUE(frame.copyOverClear(*image, 0, 0)) << c.what;
    EXPECT_EQ(frame.writtenRectsSinceClear(), c.written) << c.what;
    EXPECT_EQ(pixelsNotOf(frame, kTransparent), ink) << c.what;
    EXPECT_EQ(pixelsNotOf(frame, kInk), 1200 - ink) << c.what;
  }
}

// A copy of a frame-sized image over a whole clear still owed is owed in turn: a read through
// singleSampledTexture takes the image's texels, every other use sees the copy made, and the next
// clear drops it and clears every pixel (the texture still holds what was drawn before).
TEST(RenderBufferClear, AnOwedCopyIsSeenByEveryUseAndDroppedByTheNextClear)
{
  GpuTest::service();
  constexpr float kTransparent[4] = {0, 0, 0, 0};
  const auto pixelsOf = [](const std::vector<GpuTest::Pixel>& pixels, const float(&colour)[4]) {
    int n = 0;
    for (const GpuTest::Pixel& p : pixels)
      n += p == GpuTest::Pixel{colour[0], colour[1], colour[2], colour[3]};
    return n;
  };
  const auto read = [](Media::RenderBuffer& f) { return GpuTest::readPixels(*f.createResourceBuffer(true)); };
  struct Case {
    const char* what;
    // Uses the frame after the copy; answers its pixels as that use leaves them.
    std::function<std::vector<GpuTest::Pixel>(Media::RenderBuffer&)> use;
    int background, ink, transparent;
  } cases[] = {
      {"a read of the frame's pixels",
       [](Media::RenderBuffer& f) {
         std::unique_ptr<Media::ResourceBuffer> resolved;
         std::vector<GpuTest::Pixel> pixels(1200);
         glGetTextureImage(f.singleSampledTexture(resolved), 0, GL_RGBA, GL_FLOAT, GLsizei(pixels.size() * 16),
                           pixels.data());
         return pixels;
       },
       1200, 0, 0},
      {"a hand-over, then a copy of the frame",
       [&](Media::RenderBuffer& f) {
         f.handOver();
         f.waitHandOverToRead();
         return read(f);
       },
       1200, 0, 0},
      {"the texture taken", [](Media::RenderBuffer& f) { return GpuTest::readPixels(*f.takeImage()); }, 1200, 0, 0},
      {"a draw over part of it",
       [&](Media::RenderBuffer& f) {
         fill(f, 0, 0, 2, 1, true);
         return read(f);
       },
       1198, 2, 0},
      {"another copy over it",
       [&](Media::RenderBuffer& f) {
         auto other = Media::ResourceBuffer::create(40, 30, 10);
         other->clear(kInk);
         EXPECT_FALSE(f.copyOverClear(std::shared_ptr<Media::ResourceBuffer>(std::move(other)), 0, 0));
         return read(f);
       },
       1200, 0, 0},
      {"the next clear",
       [&](Media::RenderBuffer& f) {
         f.clear(kTransparent);
         return read(f);
       },
       0, 0, 1200},
      {"the next clear and another copy over it",
       [&](Media::RenderBuffer& f) {
         f.clear(kTransparent);
         auto other = Media::ResourceBuffer::create(40, 30, 10);
         other->clear(kInk);
         EXPECT_TRUE(f.copyOverClear(std::shared_ptr<Media::ResourceBuffer>(std::move(other)), 0, 0));
         return read(f);
       },
       0, 1200, 0},
      {"two clears, a read of the frame's pixels between",
       [&](Media::RenderBuffer& f) {
         f.clear(kTransparent);
         std::unique_ptr<Media::ResourceBuffer> resolved;
         EXPECT_EQ(f.singleSampledTexture(resolved), f.texture());
         f.clear(kTransparent);
         return read(f);
       },
       0, 0, 1200},
  };
  for (const Case& c : cases) {
    Media::RenderBuffer frame(10);
    frame.createTexture2D(40, 30);
    fill(frame, 0, 0, 40, 30, false);
    frame.clear(kTransparent);
    std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(40, 30, 10);
    image->clear(kBackground);
    ASSERT_TRUE(frame.copyOverClear(image, 0, 0)) << c.what;
    image.reset(); // the frame keeps it
    EXPECT_EQ(frame.writtenRectsSinceClear(), (std::vector<std::array<std::int32_t, 4>>{{0, 0, 40, 30}})) << c.what;
    const std::vector<GpuTest::Pixel> seen = c.use(frame);
    EXPECT_EQ(pixelsOf(seen, kBackground), c.background) << c.what;
    EXPECT_EQ(pixelsOf(seen, kInk), c.ink) << c.what;
    EXPECT_EQ(pixelsOf(seen, kTransparent), c.transparent) << c.what;
  }
}

// A clear made ahead is the clear of rectangles the next clear would owe, made now: after it the
// next clear has nothing to do and every pixel holds the colour. A clear that would be whole, a
// frame that only copies over the clear wrote, and a frame holding an image copied over its whole
// clear are left for the next clear as they were.
TEST(RenderBufferClear, AClearAheadIsMadeOnlyForDrawnRectangles)
{
  GpuTest::service();
  constexpr float kTransparent[4] = {0, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<void(Media::RenderBuffer&)> write;
    bool ahead;
  } cases[] = {
      {"a bounded draw", [](Media::RenderBuffer& f) { fill(f, 3, 5, 20, 9, true); }, true},
      {"a draw over every pixel", [](Media::RenderBuffer& f) { fill(f, 0, 0, 40, 30, true); }, false},
      {"nothing", [](Media::RenderBuffer&) {}, false},
      {"a copy over the clear",
       [](Media::RenderBuffer& f) {
         auto image = Media::ResourceBuffer::create(10, 10, 10);
         image->clear(kInk);
         ASSERT_TRUE(f.copyOverClear(*image, 5, 5));
       },
       false},
      {"a copy and a draw",
       [](Media::RenderBuffer& f) {
         auto image = Media::ResourceBuffer::create(10, 10, 10);
         image->clear(kInk);
         ASSERT_TRUE(f.copyOverClear(*image, 5, 5));
         fill(f, 25, 20, 30, 25, true);
       },
       true},
      {"an owed copy of a frame-sized image",
       [](Media::RenderBuffer& f) {
         std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(40, 30, 10);
         image->clear(kInk);
         ASSERT_TRUE(f.copyOverClear(image, 0, 0));
       },
       false},
  };
  for (const Case& c : cases) {
    Media::RenderBuffer frame(10);
    frame.createTexture2D(40, 30);
    frame.clear(kTransparent);
    frame.clear(kTransparent); // the first clear was whole; this one owes nothing
    c.write(frame);
    EXPECT_EQ(frame.clearsAhead(), c.ahead) << c.what;
    frame.clearAhead();
    if (c.ahead)
      EXPECT_FALSE(frame.writtenRectsSinceClear().has_value() && !frame.writtenRectsSinceClear()->empty()) << c.what;
    frame.clear(kTransparent);
    EXPECT_EQ(pixelsNotOf(frame, kTransparent), 0) << c.what;
  }
}

TEST(RenderBufferClear, ABufferMadeAheadKeepsItsTextureAndHoldsTheClear)
{
  GpuTest::service();
  constexpr float kBackground[4] = {0.25f, 0.5f, 0, 1};
  Media::RenderBuffer frame(10);
  frame.makeAhead(40, 30, {0.25f, 0.5f, 0, 1});
  ASSERT_TRUE(frame.lastClear().has_value());
  EXPECT_EQ(*frame.lastClear(), (std::array<float, 4>{0.25f, 0.5f, 0, 1}));
  const std::uint32_t made = frame.texture();
  // What a frame's first job does: the same size and colour find the texture and the clear made.
  frame.createTexture2D(40, 30);
  frame.clear(kBackground);
  EXPECT_EQ(frame.texture(), made);
  EXPECT_EQ(pixelsNotOf(frame, kBackground), 0);
  // A frame of another size makes its texture again and is cleared whole.
  frame.createTexture2D(20, 10);
  frame.clear(kInk);
  EXPECT_EQ(pixelsNotOf(frame, kInk), 0);
}
