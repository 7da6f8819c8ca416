// Released GPU images come back for the same size and format on the same context, start as a fresh
// image would (or, written whole by a conversion, end as one), and never cross contexts, keys or
// the pool's bounds.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <thread>

#include "GpuTestSupport.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/TexturePool.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"

namespace {

using Media::ResourceBuffer;
using Media::TexturePool;

constexpr float kInk[4] = {1, 0.5f, 0.25f, 1};

class TexturePoolTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    GpuTest::service();
    pool().clear();
    pool().setLimits(TexturePool::defaultByteLimit, std::chrono::hours(1));
  }
  void TearDown() override
  {
    pool().clear();
    pool().setLimits(TexturePool::defaultByteLimit, TexturePool::defaultMaxAge);
  }
  static TexturePool& pool() { return TexturePool::instance(); }

  // The name of a released, inked image of the size and format.
  static std::uint32_t releaseInked(std::uint32_t w, std::uint32_t h, std::uint32_t format = 10)
  {
    auto b = ResourceBuffer::create(w, h, format);
    b->clear(kInk);
    return b->texture();
  }
};

TEST_F(TexturePoolTest, SameKeyIsReusedAndStartsTransparent)
{
  const std::uint32_t name = releaseInked(48, 20);
  EXPECT_EQ(pool().count(), 1u);
  EXPECT_EQ(pool().bytes(), 48u * 20 * 8);

  auto again = ResourceBuffer::create(48, 20, 10);
  EXPECT_EQ(again->texture(), name);
  EXPECT_EQ(pool().count(), 0u);
  for (const GpuTest::Pixel& p : GpuTest::readPixels(*again))
    ASSERT_EQ(p, (GpuTest::Pixel{0, 0, 0, 0}));

  // Initial data replaces the old contents whole; an image the caller overwrites is not cleared.
  again.reset();
  std::vector<std::uint16_t> half(48 * 20 * 4, 0x3c00); // 1.0
  auto uploaded = std::make_unique<ResourceBuffer>();
  uploaded->setSize(48, 20);
  uploaded->createTexture2D(half.data(), 48 * 8);
  EXPECT_EQ(uploaded->texture(), name);
  for (const GpuTest::Pixel& p : GpuTest::readPixels(*uploaded))
    ASSERT_EQ(p, (GpuTest::Pixel{1, 1, 1, 1}));
  uploaded.reset();
  auto overwritten = ResourceBuffer::create(48, 20, 10, ResourceBuffer::Contents::Overwritten);
  EXPECT_EQ(overwritten->texture(), name);
}

TEST_F(TexturePoolTest, DifferentKeysAreNeverMixed)
{
  const std::uint32_t name = releaseInked(48, 20, 10);
  struct Case {
    const char* what;
    std::uint32_t w, h, format;
  } cases[] = {{"other width", 49, 20, 10},   {"other height", 48, 21, 10},
               {"swapped sides", 20, 48, 10}, {"8-bit format", 48, 20, Media::FORMAT_R8G8B8A8_UNORM},
               {"mask format", 48, 20, 65},   {"float format", 48, 20, 41}};
  std::vector<std::unique_ptr<ResourceBuffer>> alive; // a later case must not get an earlier one either
  for (const Case& c : cases) {
    alive.push_back(ResourceBuffer::create(c.w, c.h, c.format));
    EXPECT_NE(alive.back()->texture(), name) << c.what;
  }
  EXPECT_EQ(ResourceBuffer::create(48, 20, 10)->texture(), name);
}

TEST_F(TexturePoolTest, ImagesSeenByAnotherContextAreNotReused)
{
  // Read on another thread (its own context), or handed over: deleted, never kept.
  {
    auto b = ResourceBuffer::create(16, 16, 10);
    std::thread([&] { (void)b->getShaderResourceView(); }).join();
  }
  {
    auto b = ResourceBuffer::create(16, 16, 10);
    b->handOver();
  }
  EXPECT_EQ(pool().count(), 0u);

  // Released on another thread than its maker's: not kept for either.
  auto b = ResourceBuffer::create(16, 16, 10);
  std::thread([&] { b.reset(); }).join();
  EXPECT_EQ(pool().count(), 0u);

  // A thread's own images are kept for that thread only, and go with its context.
  std::uint32_t theirs = 0;
  std::thread([&] {
    theirs = releaseInked(16, 16);
    EXPECT_EQ(pool().count(), 1u);
    auto mine = ResourceBuffer::create(16, 16, 10);
    EXPECT_EQ(mine->texture(), theirs);
    mine.reset();
    std::thread([&] { EXPECT_NE(ResourceBuffer::create(16, 16, 10)->texture(), theirs); }).join();
  }).join();
  EXPECT_EQ(pool().count(), 0u);
  EXPECT_FALSE(glIsTexture(theirs));
}

TEST_F(TexturePoolTest, BoundByBytesAndAge)
{
  const std::size_t one = 32u * 32 * 8;
  pool().setLimits(2 * one, std::chrono::hours(1));
  const std::uint32_t first = releaseInked(32, 32);
  auto keep = ResourceBuffer::create(32, 32, 10); // not the pooled one: that would be taken
  EXPECT_EQ(keep->texture(), first);
  keep.reset();
  releaseInked(16, 64);
  releaseInked(64, 16);
  EXPECT_EQ(pool().count(), 2u);
  EXPECT_LE(pool().bytes(), 2 * one);
  EXPECT_FALSE(glIsTexture(first)); // the oldest went
  releaseInked(128, 128);           // larger than the whole bound: never kept
  EXPECT_EQ(pool().count(), 2u);

  pool().setLimits(TexturePool::defaultByteLimit, std::chrono::milliseconds(20));
  const std::uint32_t aged = releaseInked(8, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_NE(ResourceBuffer::create(8, 8, 10)->texture(), aged);
  EXPECT_FALSE(glIsTexture(aged));
}

TEST_F(TexturePoolTest, ConversionsIntoAReusedImageGiveWhatAFreshOneGives)
{
  // The conversion of a CPU image writes every pixel of its target, so a reused target is not
  // cleared first: YUY2 (an odd width, whose last column has no pair), 8-bit BGRA and RGBA.
  for (const std::uint32_t format : {107u, 87u, 28u}) {
    SCOPED_TRACE(format);
    auto image = Media::createImageBuffer(format, 7, 3);
    for (std::size_t i = 0; i < image->size(); ++i)
      image->data()[i] = std::uint8_t(i * 37 + 11);
    pool().clear();
    ResourceBuffer fresh(*image, {});
    const std::vector<GpuTest::Pixel> expected = GpuTest::readPixels(fresh);
    const std::uint32_t inked = releaseInked(7, 3, fresh.format());
    ResourceBuffer reused(*image, {});
    EXPECT_EQ(reused.texture(), inked);
    EXPECT_EQ(GpuTest::readPixels(reused), expected);
  }
}

TEST_F(TexturePoolTest, EmptiedWhenTheGpuServiceGoes)
{
  releaseInked(8, 8);
  releaseInked(9, 9);
  EXPECT_EQ(pool().count(), 2u);
  {
    Media::Direct3DService second(GpuTest::settings());
  }
  EXPECT_EQ(pool().count(), 0u);
  EXPECT_EQ(pool().bytes(), 0u);
}

} // namespace
