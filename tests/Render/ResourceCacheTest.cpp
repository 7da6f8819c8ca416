// The per-task cache of named images: least recently used out first once the cost passes the
// limit, a name inserted again replacing its entry and cost.
#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ResourceCache.h"

namespace {
std::shared_ptr<Media::ResourceBuffer> none() { return {}; }
} // namespace

TEST(ResourceCache, LeastRecentlyUsedGoesFirstAndANameIsReplaced)
{
  Render::ResourceCache cache(100);
  cache.insert("a", none(), 40);
  cache.insert("b", none(), 40);
  cache.find("a"); // b is now the oldest
  cache.insert("c", none(), 40);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.costInUse(), 80);
  cache.insert("a", none(), 10); // replaces a's entry and cost
  EXPECT_EQ(cache.costInUse(), 50);
  EXPECT_EQ(cache.size(), 2u);

  Render::ResourceCache nothing(0);
  nothing.insert("a", none(), 1);
  EXPECT_EQ(nothing.size(), 0u);
  EXPECT_EQ(nothing.costInUse(), 0);
}

TEST(ResourceCache, NamedImageOfASizeIsReusedOnlyAtThatSize)
{
  GpuTest::service();
  // The render's own named images and the scripts' buffers follow the same rule.
  for (auto get : {&Render::ResourceCache::acquire, &Render::ResourceCache::getOrCreateBuffer}) {
    Render::ResourceCache cache(1000000);
    auto first = (cache.*get)("cache:x", 16, 8);
    EXPECT_EQ((cache.*get)("cache:x", 16, 8), first);
    auto other = (cache.*get)("cache:x", 8, 8);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->width(), 8u);
    EXPECT_EQ(cache.costInUse(), 64);
    EXPECT_EQ(cache.find("cache:x"), other);
    EXPECT_EQ(cache.find("cache:y"), nullptr);
  }
  // An inserted image costs its pixels.
  Render::ResourceCache cache(1000000);
  cache.insertImage("cache:i", std::make_shared<Media::ResourceBuffer>(10, 3));
  EXPECT_EQ(cache.costInUse(), 30);
}
