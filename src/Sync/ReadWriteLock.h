#pragma once
// A reader/writer lock (not recursive) whose readers can see that a writer is waiting, so that a
// long read can give way at a point where it is safe to stop. Readers are preferred, as with the
// default rwlock of glibc under std::shared_mutex: a reader that arrives while a writer waits
// still gets in, so a read nested inside another read never deadlocks.
#include <atomic>
#include <shared_mutex>

namespace Sync {

class ReadWriteLock {
public:
  ReadWriteLock() = default;
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  // Exclusive; while it blocks, the caller counts as a waiting writer.
  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }
  void lock_shared() { mutex_.lock_shared(); }
  bool try_lock_shared() { return mutex_.try_lock_shared(); }
  void unlock_shared() { mutex_.unlock_shared(); }

  // Writers blocked in lock() right now.
  int waitingWriters() const { return waiting_.load(std::memory_order_acquire); }
  // Returns once no writer is blocked in lock() (each has got the lock, or given up).
  void waitWhileWritersWait() const;

private:
  std::shared_mutex mutex_;
  std::atomic<int> waiting_{0};
};

} // namespace Sync
