#pragma once
// A byte-limited least-recently-used store of shared buffers by key, with a loader thread of its
// own and a table of loads in flight, so that a key is loaded once however many threads ask for
// it at the same time. A caller that finds a key missing claims it (a pending load), and every
// later caller waits for that load; the load ends by storing the buffer (put) or by giving up,
// which wakes every waiter with nothing. Buffers are shared: an entry that is evicted stays alive
// in whoever holds it.
//
// One buffer larger than the whole limit is kept beside the others (which stay within the limit
// by themselves): uncached, it was loaded again by every taker and for every frame, each time
// costing as much memory as keeping it. It goes when another such buffer is stored, when the
// limit is 0, and when more than the limit's bytes were stored since it was last taken.
//
// The mutex is held only for the maps and the list, never while a loader runs or a caller waits.
// A derived cache whose loaders use its own members calls stop() first in its destructor.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "Sync/Event.h"
#include "System/Log.h"
#include "Worker/WorkerThread.h"

namespace System {

template <class Key, class Buffer, class Hash = std::hash<Key>>
class PreLoadCache {
public:
  // Runs on the loader thread; normally ends with put for its key; may throw.
  using Loader = std::function<void()>;
  static constexpr int kQueueBound = 16;

  struct LoadTask {
    Sync::Event event;
    std::shared_ptr<Buffer> result; // empty until stored, and for ever when the load failed
  };

  PreLoadCache() : pending_(8, Hash()), index_(8, Hash())
  {
    pending_.max_load_factor(1.0f);
    index_.max_load_factor(1.0f);
    loader_.semaphore.setMax(kQueueBound);
  }
  ~PreLoadCache() { stop(); }
  PreLoadCache(const PreLoadCache&) = delete;
  PreLoadCache& operator=(const PreLoadCache&) = delete;

  // The cached buffer, else the result of the key's load (started here with the loader when
  // nobody loads it). With an empty loader a missing key is claimed and empty is returned: the
  // caller then owes a put (or abandon) for it, and other callers wait until then.
  std::shared_ptr<Buffer> get(const Key& key, const Loader& loader)
  {
    std::shared_ptr<LoadTask> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (auto hit = touch(key)) {
        return hit;
      }
      auto [it, inserted] = pending_.try_emplace(key, nullptr);
      if (!inserted) {
        task = it->second;
        lock.unlock();
        return waitFor(*task);
      }
      task = std::make_shared<LoadTask>();
      it->second = task;
      if (!loader) {
        return nullptr;
      }
    }
    queueLoad(key, task, loader);
    return waitFor(*task);
  }

  // The read form of get: the cached buffer, or the result of a load in flight; empty without a
  // claim when the key is neither cached nor loading.
  std::shared_ptr<Buffer> getLoaded(const Key& key)
  {
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto hit = touch(key)) {
        return hit;
      }
      const auto it = pending_.find(key);
      if (it == pending_.end()) {
        return nullptr;
      }
      task = it->second;
    }
    return waitFor(*task);
  }

  // Claims and queues the load of a key that is neither cached nor loading; returns at once
  // (it blocks only while the loader's queue is full).
  void prefetch(const Key& key, const Loader& loader)
  {
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (index_.count(key) != 0) {
        return;
      }
      const auto [it, inserted] = pending_.try_emplace(key, std::make_shared<LoadTask>());
      if (!inserted) {
        return;
      }
      task = it->second;
    }
    queueLoad(key, task, loader, true);
  }

  // While paused (counted), queued pre-loads end without loading: their waiters get nothing and a
  // later get loads the key itself. Loads that a get asked for run as usual.
  void pausePrefetch() { ++paused_; }
  void resumePrefetch() { --paused_; }
  bool prefetchPaused() const { return paused_.load() > 0; }

  // Puts `buffer` in the place of the key's entry while that entry is still `expected` (its size
  // unchanged); false when the entry is gone or holds another buffer.
  bool replace(const Key& key, const std::shared_ptr<Buffer>& expected, std::shared_ptr<Buffer> buffer)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end() || it->second->buffer != expected || !buffer) {
      return false;
    }
    it->second->buffer = std::move(buffer);
    return true;
  }

  // Stores a loaded buffer and wakes the key's waiters with it; an empty buffer is ignored.
  void put(const Key& key, std::shared_ptr<Buffer> buffer, std::uint64_t size) { store(key, buffer, size, 0); }

  // put for a buffer wanted only briefly (a played movie's picture, seldom asked for again soon):
  // it is served like any other, but only the newest `kept` such entries stay, so the memory of
  // older ones goes back to whoever recycles it instead of filling the cache.
  void putTransient(const Key& key, std::shared_ptr<Buffer> buffer, std::uint64_t size, std::size_t kept)
  {
    store(key, buffer, size, std::max<std::size_t>(kept, 1));
  }

  // Gives up a claim (a load or an empty-loader get whose buffer will not come): the waiters
  // return empty and the key can be loaded again.
  void abandon(const Key& key)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release(key);
  }

  // The claim of a key that the caller produces itself (a render callback puts it): the cached
  // buffer, or the result of a load in flight, comes back in found and no claim is made; when
  // nobody has the key, this call claims it and returns a token. When the token's last copy goes
  // the claim is given up, so a callback that is dropped without running leaves no waiter behind;
  // after a put, and for a later claim of the same key, it changes nothing.
  std::shared_ptr<void> claim(const Key& key, std::shared_ptr<Buffer>& found)
  {
    std::shared_ptr<LoadTask> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if ((found = touch(key))) {
        return nullptr;
      }
      auto [it, inserted] = pending_.try_emplace(key, nullptr);
      if (!inserted) {
        task = it->second;
        lock.unlock();
        found = waitFor(*task);
        return nullptr;
      }
      task = std::make_shared<LoadTask>();
      it->second = task;
    }
    LoadTask* mine = task.get(); // a token that tests true while it stands
    return std::shared_ptr<void>(mine, [this, key, task](void*) {
      std::lock_guard<std::mutex> lock(mutex_);
      release(key, task.get());
    });
  }

  // A lookup that touches the entry but never loads.
  std::shared_ptr<Buffer> find(const Key& key)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return touch(key);
  }

  template <class Predicate>
  void removeIf(Predicate predicate)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = index_.begin(); it != index_.end();) {
      if (predicate(it->first)) {
        it = erase(it);
      } else {
        ++it;
      }
    }
  }

  // Drops the key's entry when it is the one kept over the limit (its one copy held elsewhere).
  void removeOversized(const Key& key)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (oversized_ && (*oversized_)->key == key) {
      erase(index_.find(key));
    }
  }

  // Waits until every load queued so far has run, then drops every entry.
  void clear()
  {
    loader_.waitTasks();
    std::lock_guard<std::mutex> lock(mutex_);
    index_.clear();
    entries_.clear();
    transient_.clear();
    oversized_.reset();
    total_ = 0;
  }

  // Sets the byte limit and evicts down to it.
  void setLimit(std::uint64_t bytes)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytes;
    if (oversized_ && (*oversized_)->size <= limit_) {
      oversized_.reset(); // an ordinary entry now
    }
    trim();
  }

  // Stops the loader (queued loads are dropped) and wakes every waiter with nothing.
  void stop()
  {
    loader_.stop();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, task] : pending_) {
      task->event.set();
    }
    pending_.clear();
  }

  std::uint64_t getLimit() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
  }
  std::uint64_t getTotal() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }
  std::size_t getEntryCount() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }
  // Whether the key's entry is the one kept over the limit.
  bool isOversized(const Key& key) const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return oversized_ && (*oversized_)->key == key;
  }
  bool isPending(const Key& key) const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.count(key) != 0;
  }
  Worker::WorkerThread& getLoader() { return loader_; }

private:
  struct Entry {
    std::uint64_t size;
    Key key;
    std::shared_ptr<Buffer> buffer;
    bool transient = false; // stored by putTransient
  };
  using EntryList = std::list<Entry>;

  // kept: 0 for a lasting entry, else the transient entries to keep (putTransient).
  void store(const Key& key, std::shared_ptr<Buffer>& buffer, std::uint64_t size, std::size_t kept)
  {
    if (!buffer) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto old = index_.find(key);
    if (old != index_.end()) {
      erase(old);
    }
    // A buffer larger than the whole limit takes the place of the one kept so (a transient one,
    // and any with a limit of 0, goes to its waiters only).
    if (size > limit_) {
      if (kept != 0 || limit_ == 0) {
        wake(key, buffer);
        return;
      }
      if (oversized_) {
        erase(index_.find((*oversized_)->key));
      }
    }
    entries_.push_front({size, key, buffer, kept != 0});
    index_.emplace(key, entries_.begin());
    total_ += size;
    if (size > limit_) {
      oversized_ = entries_.begin();
      storedSinceOversizedUse_ = 0;
    } else {
      storedSinceOversizedUse_ += size;
    }
    if (kept != 0) {
      const auto listed = std::find(transient_.begin(), transient_.end(), key);
      if (listed != transient_.end()) {
        transient_.erase(listed);
      }
      transient_.push_back(key);
      while (transient_.size() > kept) {
        // A key whose entry left meanwhile, or was stored again to last, is passed over.
        const auto oldest = index_.find(transient_.front());
        transient_.pop_front();
        if (oldest != index_.end() && oldest->second->transient) {
          erase(oldest);
        }
      }
    }
    trim();
    wake(key, buffer);
  }

  // Under the mutex: hands a stored buffer to the key's waiters and forgets the load.
  void wake(const Key& key, std::shared_ptr<Buffer>& buffer)
  {
    const auto p = pending_.find(key);
    if (p != pending_.end()) {
      p->second->result = std::move(buffer);
      p->second->event.set();
      pending_.erase(p);
    }
  }

  using Index = std::unordered_map<Key, typename EntryList::iterator, Hash>;

  // Under the mutex: drops an indexed entry; the index's next element.
  typename Index::iterator erase(typename Index::iterator it)
  {
    if (oversized_ && *oversized_ == it->second) {
      oversized_.reset();
    }
    total_ -= it->second->size;
    entries_.erase(it->second);
    return index_.erase(it);
  }

  // Under the mutex: the entry moved to the front, or empty.
  std::shared_ptr<Buffer> touch(const Key& key)
  {
    const auto it = index_.find(key);
    if (it == index_.end()) {
      return nullptr;
    }
    if (it->second != entries_.begin()) {
      entries_.splice(entries_.begin(), entries_, it->second);
    }
    if (oversized_ && *oversized_ == it->second) {
      storedSinceOversizedUse_ = 0;
    }
    return it->second->buffer;
  }

  // Under the mutex: wakes a pending key's waiters with what its task holds and forgets it. With a
  // task, only that claim is released: a newer claim of the same key made after a put stays.
  void release(const Key& key, const LoadTask* only = nullptr)
  {
    const auto p = pending_.find(key);
    if (p != pending_.end() && (!only || p->second.get() == only)) {
      p->second->event.set();
      pending_.erase(p);
    }
  }

  // Under the mutex: evicts the least recently used entries until those but the one kept over
  // the limit fit it, and that one when it is no longer wanted.
  void trim()
  {
    const std::uint64_t held = oversized_ ? (*oversized_)->size : 0;
    for (auto it = entries_.end(); total_ - held > limit_ && it != entries_.begin();) {
      --it;
      if (oversized_ && *oversized_ == it) {
        continue;
      }
      total_ -= it->size;
      index_.erase(it->key);
      it = entries_.erase(it);
    }
    if (oversized_ && (limit_ == 0 || storedSinceOversizedUse_ > limit_)) {
      erase(index_.find((*oversized_)->key));
    }
  }

  static std::shared_ptr<Buffer> waitFor(LoadTask& task)
  {
    task.event.wait();
    return task.result;
  }

  void queueLoad(const Key& key, const std::shared_ptr<LoadTask>& task, const Loader& loader, bool ahead = false)
  {
    const bool queued = loader_.pushTask(0, [this, key, task, loader, ahead] {
      try {
        if (!ahead || !prefetchPaused())
          loader();
      } catch (const std::exception&) {
        // Logged by the exception builder; the waiters get nothing below.
      } catch (...) {
        System::Log::error("System::PreLoadCache::loadTask", "unknown exception.");
      }
      std::lock_guard<std::mutex> lock(mutex_);
      release(key, task.get());
    });
    if (!queued) { // the loader has stopped
      std::lock_guard<std::mutex> lock(mutex_);
      release(key, task.get());
    }
  }

  mutable std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending_;
  EntryList entries_;
  Index index_;
  std::uint64_t limit_ = 0;
  std::uint64_t total_ = 0;
  std::optional<typename EntryList::iterator> oversized_; // the entry larger than the limit
  std::uint64_t storedSinceOversizedUse_ = 0;             // bytes stored since it was last taken
  std::deque<Key> transient_;                             // keys of transient entries, oldest first
  std::atomic<int> paused_{0};
  Worker::WorkerThread loader_{"PreLoadCache"};
};

} // namespace System
