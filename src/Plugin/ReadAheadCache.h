#pragma once
// The read-ahead store of the file export: rendered frames (or their audio) by frame number, with
// one loader thread ("PreLoadCache") and a table of loads in flight, so that a frame is rendered
// once however often it is asked for. Every entry counts its given size toward the limit; the
// export counts 1 per frame, so the limit is a number of frames. The least recently used entry
// goes first when the total passes the limit.
//
// A loader runs on the loader thread and normally ends with put() of its key (here: a render
// callback stores the frame); when it returns without that, the waiters of the key wake with
// nothing. Nothing is held locked while a loader runs or a caller waits.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Sync/Event.h"
#include "Worker/WorkerThread.h"

namespace Plugin {

template <class Buffer>
class ReadAheadCache {
public:
  using Loader = std::function<void()>;
  using Pointer = std::shared_ptr<Buffer>;

  ReadAheadCache() { loader_.semaphore.setMax(16); }
  ~ReadAheadCache() { stop(); }
  ReadAheadCache(const ReadAheadCache&) = delete;
  ReadAheadCache& operator=(const ReadAheadCache&) = delete;

  // The cached buffer (moved to the front), else the result of the key's load: one in flight is
  // waited for, else the loader is queued and waited for. Empty when the load gave nothing.
  Pointer get(std::int32_t key, const Loader& loader)
  {
    std::shared_ptr<LoadTask> task;
    bool claimed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (Pointer hit = touch(key))
        return hit;
      auto [it, inserted] = pending_.try_emplace(key, nullptr);
      if (inserted)
        it->second = std::make_shared<LoadTask>();
      task = it->second;
      claimed = inserted;
    }
    if (claimed)
      queue(key, loader);
    task->event.wait();
    std::lock_guard<std::mutex> lock(mutex_);
    return task->result;
  }

  // Claims and queues the load of a key that is neither cached nor in flight.
  void prefetch(std::int32_t key, const Loader& loader)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (index_.count(key) || !pending_.try_emplace(key, std::make_shared<LoadTask>()).second)
        return;
    }
    queue(key, loader);
  }

  // Stores a loaded buffer at the front, trims, and hands it to the key's waiters.
  void put(std::int32_t key, Pointer buffer, std::uint64_t size)
  {
    if (!buffer)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    erase(key);
    entries_.push_front({key, size, buffer});
    index_[key] = entries_.begin();
    total_ += size;
    trim();
    auto it = pending_.find(key);
    if (it != pending_.end()) {
      it->second->result = std::move(buffer);
      it->second->event.set();
      pending_.erase(it);
    }
  }

  // The cached buffer (moved to the front) or empty; never loads.
  Pointer find(std::int32_t key)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return touch(key);
  }

  // Waits until every load queued so far has run, then drops every entry.
  void clear()
  {
    loader_.waitTasks();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    index_.clear();
    total_ = 0;
  }

  void setLimit(std::uint64_t limit)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
    trim();
  }

  // Ends the loader thread (queued loads dropped) and wakes every waiter with nothing.
  void stop()
  {
    loader_.stop();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, task] : pending_)
      task->event.set();
    pending_.clear();
  }

  std::size_t count() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }
  std::uint64_t getLimit() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
  }
  Worker::WorkerThread& loaderThread() { return loader_; }

private:
  struct LoadTask {
    Sync::Event event;
    Pointer result;
  };
  struct Entry {
    std::int32_t key;
    std::uint64_t size;
    Pointer buffer;
  };

  Pointer touch(std::int32_t key)
  {
    auto it = index_.find(key);
    if (it == index_.end())
      return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->buffer;
  }

  void erase(std::int32_t key)
  {
    auto it = index_.find(key);
    if (it == index_.end())
      return;
    total_ -= it->second->size;
    entries_.erase(it->second);
    index_.erase(it);
  }

  void trim()
  {
    while (total_ > limit_ && !entries_.empty()) {
      total_ -= entries_.back().size;
      index_.erase(entries_.back().key);
      entries_.pop_back();
    }
  }

  void queue(std::int32_t key, const Loader& loader)
  {
    const bool queued = loader_.pushTask(0, [this, key, loader] {
      try {
        if (loader)
          loader();
      } catch (const std::exception&) {
        // Dropped here: the waiters wake with nothing and the getter's caller reports it.
      }
      release(key);
    });
    if (!queued)
      release(key);
  }

  // A claim still open after its loader ran: its waiters wake with nothing.
  void release(std::int32_t key)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(key);
    if (it != pending_.end()) {
      it->second->event.set();
      pending_.erase(it);
    }
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, std::shared_ptr<LoadTask>> pending_;
  std::list<Entry> entries_;
  std::unordered_map<std::int32_t, typename std::list<Entry>::iterator> index_;
  std::uint64_t limit_ = 1;
  std::uint64_t total_ = 0;
  Worker::WorkerThread loader_{"PreLoadCache"};
};

} // namespace Plugin
