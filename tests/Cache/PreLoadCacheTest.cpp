// The pre-load cache: one load per key however many threads ask, the byte limit and its
// least-recently-used eviction, the short turn of transient entries, and every way a load can end without a buffer (a loader that
// throws, a claim given up, a stop while callers wait).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "System/PreLoadCache.h"

namespace {
using Cache = System::PreLoadCache<int, std::string>;
using namespace std::chrono_literals;

// A loader that stores "v<key>" of the given size, counting its runs.
Cache::Loader storing(Cache& cache, int key, std::uint64_t size, std::atomic<int>& runs)
{
  return [&cache, key, size, &runs] {
    ++runs;
    cache.put(key, std::make_shared<std::string>("v" + std::to_string(key)), size);
  };
}

// Waits until the key is being loaded (or gives up after a second).
void waitPending(Cache& cache, int key)
{
  for (int i = 0; i < 1000 && !cache.isPending(key); ++i) {
    std::this_thread::sleep_for(1ms);
  }
}
} // namespace

TEST(PreLoadCache, OneLoadForManyCallers)
{
  Cache cache;
  cache.setLimit(1000);
  std::atomic<int> runs{0};
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  auto slow = [&] {
    open.wait();
    ++runs;
    cache.put(1, std::make_shared<std::string>("one"), 10);
  };
  auto first = std::async(std::launch::async, [&] { return cache.get(1, slow); });
  waitPending(cache, 1);
  auto second = std::async(std::launch::async, [&] { return cache.get(1, slow); });
  cache.prefetch(1, slow); // already pending: nothing more
  std::this_thread::sleep_for(20ms);
  gate.set_value();
  const auto a = first.get();
  const auto b = second.get();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(*a, "one");
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(cache.get(1, slow), a); // cached now
  EXPECT_EQ(runs.load(), 1);
}

TEST(PreLoadCache, ByteLimitEvictsTheLeastRecentlyUsed)
{
  Cache cache;
  cache.setLimit(30);
  std::atomic<int> runs{0};
  for (int k = 1; k <= 3; ++k) {
    cache.get(k, storing(cache, k, 10, runs));
  }
  EXPECT_EQ(cache.getTotal(), 30u);
  cache.find(1);                             // 1 becomes the most recent; 2 is now the oldest
  cache.get(4, storing(cache, 4, 10, runs)); // over the limit: 2 goes
  EXPECT_FALSE(cache.find(2));
  EXPECT_TRUE(cache.find(1));
  EXPECT_TRUE(cache.find(3));
  // A put of a cached key replaces it: the total counts only the new size.
  cache.put(3, std::make_shared<std::string>("three"), 5);
  EXPECT_EQ(*cache.find(3), "three");
  EXPECT_EQ(cache.getTotal(), 25u);
  // Lowering the limit evicts at once, oldest first.
  cache.setLimit(15);
  EXPECT_EQ(cache.getEntryCount(), 2u);
  EXPECT_EQ(cache.getTotal(), 15u);
  EXPECT_FALSE(cache.find(4));
  // With a limit of 0 nothing is kept and every get loads.
  runs = 0;
  cache.setLimit(0);
  EXPECT_EQ(cache.getEntryCount(), 0u);
  EXPECT_TRUE(cache.get(5, storing(cache, 5, 1, runs)));
  EXPECT_TRUE(cache.get(5, storing(cache, 5, 1, runs)));
  EXPECT_TRUE(cache.get(9, storing(cache, 9, 100, runs)));
  EXPECT_EQ(cache.getEntryCount(), 0u);
  EXPECT_EQ(runs.load(), 3);
  // removeIf and clear.
  cache.setLimit(100);
  for (int k = 1; k <= 4; ++k) {
    cache.get(k, storing(cache, k, 1, runs));
  }
  cache.removeIf([](int k) { return k % 2 == 0; });
  EXPECT_TRUE(cache.find(1));
  EXPECT_FALSE(cache.find(2));
  cache.clear();
  EXPECT_EQ(cache.getEntryCount(), 0u);
  EXPECT_EQ(cache.getTotal(), 0u);
}

// Loaded again for every taker, a buffer larger than the limit cost as much memory each time as
// keeping it: one such buffer is kept beside the others, which stay within the limit themselves.
TEST(PreLoadCache, OneEntryLargerThanTheLimitIsKeptBesideTheOthers)
{
  Cache cache;
  cache.setLimit(30);
  std::atomic<int> runs{0};
  cache.get(1, storing(cache, 1, 10, runs));
  cache.get(2, storing(cache, 2, 10, runs));
  const auto big = cache.get(9, storing(cache, 9, 100, runs));
  ASSERT_TRUE(big);
  EXPECT_EQ(cache.get(9, storing(cache, 9, 100, runs)), big);
  EXPECT_EQ(runs.load(), 3);
  EXPECT_TRUE(cache.isOversized(9));
  EXPECT_EQ(cache.getEntryCount(), 3u) << "the others stay";
  EXPECT_EQ(cache.getTotal(), 120u);
  // The others are evicted down to the limit around it, least recently used first.
  cache.get(3, storing(cache, 3, 15, runs));
  EXPECT_FALSE(cache.find(1));
  EXPECT_TRUE(cache.find(2) && cache.find(3) && cache.find(9));
  // Taken again, it stays however much is stored after; untaken, it goes once more than the
  // limit's bytes were stored since.
  for (int k = 10; k < 14; ++k) {
    cache.find(9);
    cache.get(k, storing(cache, k, 10, runs));
  }
  EXPECT_TRUE(cache.isOversized(9));
  cache.get(20, storing(cache, 20, 20, runs));
  EXPECT_TRUE(cache.isOversized(9)) << "30 bytes since it was taken";
  cache.get(21, storing(cache, 21, 5, runs));
  EXPECT_FALSE(cache.find(9));
  EXPECT_FALSE(cache.isOversized(9));
  EXPECT_LE(cache.getTotal(), 30u);
  // A second one takes the first one's place; a transient one, and removeOversized, drop it.
  cache.get(7, storing(cache, 7, 50, runs));
  cache.get(8, storing(cache, 8, 60, runs));
  EXPECT_FALSE(cache.find(7));
  EXPECT_TRUE(cache.isOversized(8));
  cache.putTransient(6, std::make_shared<std::string>("six"), 70, 4);
  EXPECT_FALSE(cache.find(6));
  EXPECT_TRUE(cache.find(8));
  cache.removeOversized(21);
  EXPECT_TRUE(cache.find(21)) << "not the oversized entry";
  cache.removeOversized(8);
  EXPECT_FALSE(cache.find(8));
  EXPECT_LE(cache.getTotal(), 30u);
  // Raised to fit it, it is an ordinary entry; a limit of 0 keeps nothing.
  cache.get(8, storing(cache, 8, 60, runs));
  cache.setLimit(100);
  EXPECT_FALSE(cache.isOversized(8));
  EXPECT_TRUE(cache.find(8));
  cache.setLimit(40);
  EXPECT_FALSE(cache.find(8)) << "evicted as an ordinary entry";
  cache.get(8, storing(cache, 8, 60, runs));
  cache.setLimit(0);
  EXPECT_EQ(cache.getEntryCount(), 0u);
  EXPECT_EQ(cache.getTotal(), 0u);
}

TEST(PreLoadCache, TransientEntriesKeepOnlyTheNewestAndLeaveLastingOnesAlone)
{
  Cache cache;
  cache.setLimit(1000);
  std::atomic<int> runs{0};
  cache.get(100, storing(cache, 100, 10, runs)); // a lasting entry
  // A transient load reaches its waiters like any other.
  const auto first = cache.get(1, [&] { cache.putTransient(1, std::make_shared<std::string>("t1"), 10, 3); });
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "t1");
  for (int k = 2; k <= 5; ++k) {
    cache.putTransient(k, std::make_shared<std::string>("t" + std::to_string(k)), 10, 3);
  }
  // Only the newest three transient entries stay; the lasting one is not among those counted.
  EXPECT_FALSE(cache.find(1));
  EXPECT_FALSE(cache.find(2));
  for (int k = 3; k <= 5; ++k) {
    EXPECT_TRUE(cache.find(k)) << k;
  }
  EXPECT_TRUE(cache.find(100));
  EXPECT_EQ(cache.getTotal(), 40u);
  EXPECT_EQ(*first, "t1"); // a holder keeps its buffer
  // Stored again as transient, a key becomes the newest (no stale turn of it evicts it early);
  // stored as lasting, it leaves the transient turn.
  cache.putTransient(3, std::make_shared<std::string>("t3"), 10, 3);
  cache.put(4, std::make_shared<std::string>("v4"), 10);
  cache.putTransient(6, std::make_shared<std::string>("t6"), 10, 3);
  cache.putTransient(7, std::make_shared<std::string>("t7"), 10, 3);
  EXPECT_FALSE(cache.find(5));
  EXPECT_TRUE(cache.find(3));
  ASSERT_TRUE(cache.find(4));
  EXPECT_EQ(*cache.find(4), "v4");
  cache.putTransient(8, std::make_shared<std::string>("t8"), 10, 3);
  EXPECT_FALSE(cache.find(3));
  EXPECT_TRUE(cache.find(4));
  EXPECT_TRUE(cache.find(100));
  EXPECT_EQ(cache.getTotal(), 50u); // 100, 4 and the transient 6, 7, 8
  // The byte limit still counts transient entries; after clear they start anew.
  cache.clear();
  for (int k = 1; k <= 3; ++k) {
    cache.putTransient(k, std::make_shared<std::string>("t"), 10, 3);
  }
  EXPECT_EQ(cache.getEntryCount(), 3u);
}

TEST(PreLoadCache, FailedLoadsWakeEveryWaiterWithNothing)
{
  Cache cache;
  cache.setLimit(100);
  // A loader that throws, of the standard family or not: nothing cached, loadable again.
  for (int kind = 0; kind < 3; ++kind) {
    auto failing = [kind] {
      if (kind == 0) {
        throw std::runtime_error("broken");
      }
      if (kind == 1) {
        throw 42;
      }
      // kind 2 stores nothing
    };
    EXPECT_FALSE(cache.get(7, failing)) << kind;
    EXPECT_FALSE(cache.isPending(7));
  }
  std::atomic<int> runs{0};
  EXPECT_TRUE(cache.get(7, storing(cache, 7, 1, runs)));

  // An empty loader claims a missing key; the next caller waits until it is put.
  EXPECT_FALSE(cache.get(8, nullptr));
  EXPECT_TRUE(cache.isPending(8));
  auto waiter = std::async(std::launch::async, [&] { return cache.get(8, nullptr); });
  EXPECT_EQ(waiter.wait_for(30ms), std::future_status::timeout);
  EXPECT_FALSE(cache.getLoaded(9)); // a read of an unclaimed key claims nothing
  EXPECT_FALSE(cache.isPending(9));
  cache.put(8, std::make_shared<std::string>("eight"), 1);
  ASSERT_TRUE(waiter.get());
  // A claim given up wakes its waiters with nothing, also through a dropped guard.
  EXPECT_FALSE(cache.get(10, nullptr));
  auto abandoned = std::async(std::launch::async, [&] { return cache.get(10, nullptr); });
  EXPECT_EQ(abandoned.wait_for(20ms), std::future_status::timeout);
  cache.abandon(10);
  EXPECT_FALSE(abandoned.get());
}

TEST(PreLoadCache, AClaimTokenGivesUpOnlyItsOwnClaim)
{
  Cache cache;
  cache.setLimit(100);
  std::shared_ptr<std::string> found;
  // A token dropped without a put wakes the waiters with nothing; they hold no claim then.
  auto token = cache.claim(11, found);
  ASSERT_TRUE(token);
  EXPECT_FALSE(found);
  auto waiter = std::async(std::launch::async, [&] {
    std::shared_ptr<std::string> theirs;
    const bool claimed = cache.claim(11, theirs) != nullptr;
    return std::pair{claimed, theirs};
  });
  EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
  {
    auto copy = token;
    token.reset();
  }
  const auto [claimed, theirs] = waiter.get();
  EXPECT_FALSE(claimed);
  EXPECT_FALSE(theirs);
  EXPECT_FALSE(cache.isPending(11));
  // A cached key is found without a claim.
  cache.put(12, std::make_shared<std::string>("twelve"), 1);
  EXPECT_FALSE(cache.claim(12, found));
  EXPECT_EQ(*found, "twelve");
  // A put whose entry goes at once; the key is claimed again before the first token goes, and
  // that later claim outlives it.
  auto first = cache.claim(13, found);
  cache.put(13, std::make_shared<std::string>("big"), 1000);
  cache.removeIf([](int k) { return k == 13; });
  auto second = cache.claim(13, found);
  ASSERT_TRUE(second);
  first.reset();
  EXPECT_TRUE(cache.isPending(13));
  second.reset();
  EXPECT_FALSE(cache.isPending(13));
}

TEST(PreLoadCache, StopReleasesWaitersAndDropsQueuedLoads)
{
  auto cache = std::make_unique<Cache>();
  cache->setLimit(100);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> ran{0};
  std::atomic<bool> running{false};
  auto blocked = [&] {
    running = true;
    open.wait();
  };
  auto waiter = std::async(std::launch::async, [&] { return cache->get(1, blocked); });
  // The key is pending before its load is queued: wait until the loader runs it, so that the
  // prefetch below is queued behind it.
  for (int i = 0; i < 5000 && !running; ++i) {
    std::this_thread::sleep_for(1ms);
  }
  if (!running) {
    gate.set_value();
    FAIL() << "the loader never ran the first load";
  }
  cache->prefetch(2, [&] { ++ran; });
  auto stopper = std::async(std::launch::async, [&] { cache->stop(); });
  // Once the stop has begun (however slow the machine), the running load ends and the queued
  // one never runs.
  for (int i = 0; i < 5000 && cache->getLoader().isRunning(); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  gate.set_value();
  stopper.get();
  EXPECT_FALSE(waiter.get());
  EXPECT_EQ(ran.load(), 0);
  EXPECT_FALSE(cache->isPending(2));
  // After a stop nothing loads and nothing waits.
  EXPECT_FALSE(cache->get(3, [&] { ++ran; }));
  EXPECT_FALSE(cache->isPending(3));
  EXPECT_EQ(ran.load(), 0);
}

TEST(PreLoadCache, AReplacementTakesOnlyTheEntryItWasMadeFrom)
{
  Cache cache;
  cache.setLimit(1000);
  auto first = std::make_shared<std::string>("a");
  cache.put(1, first, 10);
  auto copy = std::make_shared<std::string>("a'");
  EXPECT_TRUE(cache.replace(1, first, copy));
  EXPECT_EQ(cache.find(1), copy);
  // Made from an entry that has since been replaced, or for a key that is not there: refused.
  EXPECT_FALSE(cache.replace(1, first, std::make_shared<std::string>("b")));
  EXPECT_FALSE(cache.replace(2, first, std::make_shared<std::string>("c")));
  EXPECT_EQ(cache.find(1), copy);
  EXPECT_FALSE(cache.find(2));
}
