// GPU copies of still images: shared ones from the cache, owned copies within the per-frame byte
// budget, direct uploads after a frame that reached it, and the pixels that reach the GPU.
#include <gtest/gtest.h>

#include <QImage>

#include "Cache/CacheService.h"
#include "GpuTestSupport.h"
#include "MediaTestSupport.h"
#include "TestSupport.h"

using namespace MediaTest;

TEST(VramCache, SharedCopiesOwnedCopiesAndTheFrameBudget)
{
  GpuTest::service();
  Services services;
  TestSupport::TempDir dir;
  // 512 x 256 pixels x 8 bytes: exactly one megabyte on the GPU.
  QImage big(512, 256, QImage::Format_RGBA8888);
  big.fill(QColor(255, 0, 0, 255));
  ASSERT_TRUE(big.save(QString::fromStdString((dir / "big.png").string())));
  const std::wstring small = TestSupport::fixture("images/rgba4x3.png").wstring();
  const std::wstring large = wide(dir / "big.png");
  Cache::VramCache& vram = services.caches().getVramCache();
  vram.setCacheSize(1);

  auto shared = vram.getImageResource(small);
  ASSERT_TRUE(shared);
  EXPECT_EQ(vram.getImageResource(small), shared);
  // The loader's image made on its thread's context: on the software rasterizer the first taker
  // holds a copy of its own context's instead, in the cache's place, with the same pixels.
  if (GpuTest::service().softwareRasterizer) {
    EXPECT_TRUE(shared->onlyUsedHere());
    EXPECT_NEAR(GpuTest::readPixels(*shared)[1][2], 1.0f, 0.01f);
  }
  EXPECT_EQ(vram.getFrameBytes(), 2u * 4u * 3u * 8u);
  auto owned = vram.createImageResource(small);
  ASSERT_TRUE(owned);
  EXPECT_NE(owned.get(), shared.get());
  EXPECT_EQ(owned->width(), 4u);
  const auto pixels = GpuTest::readPixels(*owned);
  EXPECT_NEAR(pixels[1][2], 1.0f, 0.01f); // (1, 0) is opaque blue
  EXPECT_NEAR(pixels[1][3], 1.0f, 0.01f);

  // A frame that hands out the whole budget: the next frame uploads straight from the images.
  vram.startFrame();
  EXPECT_EQ(vram.getLastFrameBytes(), 3u * 4u * 3u * 8u);
  auto first = vram.createImageResource(large);
  ASSERT_TRUE(first);
  EXPECT_EQ(vram.getFrameBytes(), 1u << 20);
  vram.startFrame();
  const std::size_t entries = vram.getEntryCount();
  vram.clear();
  auto direct = vram.createImageResource(large);
  ASSERT_TRUE(direct);
  EXPECT_EQ(vram.getEntryCount(), 0u) << "was " << entries;
  // Below the budget again after a quiet frame.
  vram.startFrame();
  vram.startFrame();
  EXPECT_TRUE(vram.createImageResource(small));
  EXPECT_EQ(vram.getEntryCount(), 1u);

  // Switched off: every call uploads from the image cache.
  vram.setCacheSize(0);
  vram.clear();
  EXPECT_TRUE(vram.getImageResource(small));
  EXPECT_TRUE(vram.createImageResource(small));
  EXPECT_EQ(vram.getEntryCount(), 0u);
  EXPECT_FALSE(vram.createImageResource(wide(dir / "missing.png")));
}

// A picture larger than the whole budget is made by whoever asks for it, on its own context, from
// the decoded picture (made on the loader's context it was another GPU copy beside the taker's),
// and kept as the one entry over the budget: the next object and the next frame take that image
// instead of decoding and uploading the picture again, and the picture, over the image cache's
// budget too, is not kept beside it.
TEST(VramCache, APictureLargerThanTheCacheIsMadeByItsTakerAndShared)
{
  GpuTest::service();
  Services services;
  TestSupport::TempDir dir;
  QImage big(1024, 512, QImage::Format_RGBA8888); // 2 MB decoded, 4 MB on the GPU
  big.fill(QColor(0, 255, 0, 255));
  ASSERT_TRUE(big.save(QString::fromStdString((dir / "big.png").string())));
  const std::wstring large = wide(dir / "big.png");
  const Cache::ImageCacheKey key{{large, 0}};
  Cache::VramCache& vram = services.caches().getVramCache();
  Cache::ImageCache& images = services.caches().getImageCache();
  vram.setCacheSize(1);
  images.setCacheSize(1);
  // The pre-load in flight leaves the picture to its taker, who then makes and stores it.
  vram.prefetchImageResource(large);
  auto shared = vram.getImageResource(large);
  ASSERT_TRUE(shared);
  EXPECT_FALSE(shared->madeElsewhere());
  EXPECT_TRUE(shared->onlyUsedHere());
  EXPECT_NEAR(GpuTest::readPixels(*shared)[5][1], 1.0f, 0.01f);
  EXPECT_TRUE(vram.isOversized(key));
  EXPECT_EQ(images.getEntryCount(), 0u) << "the decoded picture beside its GPU image";
  // Another object, the next frame: the same image; a decode would have stored the picture again.
  EXPECT_EQ(vram.getImageResource(large), shared);
  vram.startFrame();
  vram.prefetchImageResource(large);
  EXPECT_EQ(vram.getImageResource(large), shared);
  images.getLoader().waitTasks();
  EXPECT_EQ(images.getEntryCount(), 0u);
  // An owned copy is copied from it, also after a frame over the budget.
  auto owned = vram.createImageResource(large);
  ASSERT_TRUE(owned);
  EXPECT_NE(owned.get(), shared.get());
  EXPECT_NEAR(GpuTest::readPixels(*owned)[1000][1], 1.0f, 0.01f);
  EXPECT_EQ(images.getEntryCount(), 0u);
  EXPECT_EQ(vram.getEntryCount(), 1u);
  EXPECT_EQ(vram.getFrameBytes(), 2u * (4u << 20));
  // Not held by the cache: an owned copy is made from the picture, which the image cache keeps.
  vram.clear();
  owned = vram.createImageResource(large);
  ASSERT_TRUE(owned);
  EXPECT_EQ(vram.getEntryCount(), 0u);
  EXPECT_TRUE(images.isOversized(key));
}

// On the software rasterizer a large still the cache keeps is made by its first taker and stored:
// made by the loader, its taker made a copy of its own context's in its place, two GPU images of
// it at once.
TEST(VramCache, ALargeStillIsMadeAndStoredByItsFirstTaker)
{
  if (!GpuTest::service().softwareRasterizer)
    GTEST_SKIP() << "only the software rasterizer copies the loader's images";
  Services services;
  TestSupport::TempDir dir;
  QImage big(1024, 256, QImage::Format_RGBA8888); // 2 MB on the GPU
  big.fill(QColor(0, 0, 255, 255));
  ASSERT_TRUE(big.save(QString::fromStdString((dir / "big.png").string())));
  const std::wstring large = wide(dir / "big.png");
  Cache::VramCache& vram = services.caches().getVramCache();
  vram.setCacheSize(8);
  Cache::VramCache::setMostLoaderBytes(1u << 20);
  vram.prefetchImageResource(large);
  vram.getLoader().waitTasks();
  EXPECT_EQ(vram.getEntryCount(), 0u) << "made by the loader";
  auto shared = vram.getImageResource(large);
  Cache::VramCache::setMostLoaderBytes(256u << 20);
  ASSERT_TRUE(shared);
  EXPECT_FALSE(shared->madeElsewhere());
  EXPECT_TRUE(shared->onlyUsedHere());
  EXPECT_EQ(vram.getEntryCount(), 1u);
  EXPECT_EQ(vram.getImageResource(large), shared);
  EXPECT_NEAR(GpuTest::readPixels(*shared)[7][2], 1.0f, 0.01f);
  // An owned copy is made from the picture when the cache holds none, and that one is not stored.
  vram.clear();
  Cache::VramCache::setMostLoaderBytes(1u << 20);
  auto owned = vram.createImageResource(large);
  Cache::VramCache::setMostLoaderBytes(256u << 20);
  ASSERT_TRUE(owned);
  EXPECT_EQ(vram.getEntryCount(), 0u);
  EXPECT_NEAR(GpuTest::readPixels(*owned)[7][2], 1.0f, 0.01f);
}
