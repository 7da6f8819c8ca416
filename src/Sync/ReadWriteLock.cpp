/*
 * Counts a writer only while it is blocked on the mutex, so that waitWhileWritersWait() can sleep
 * on that count.
 */
#include "Sync/ReadWriteLock.h"

namespace Sync {

void ReadWriteLock::lock()
{
  if (mutex_.try_lock())
    return;
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  // Uncounts the writer however lock() ends, a throw from mutex_.lock() included, and wakes the
  // sleepers.
  struct Done {
    std::atomic<int>& waiting;
    ~Done()
    {
      waiting.fetch_sub(1, std::memory_order_acq_rel);
      waiting.notify_all();
    }
  } done{waiting_};
  mutex_.lock();
}

void ReadWriteLock::waitWhileWritersWait() const
{
  for (int n = waiting_.load(std::memory_order_acquire); n != 0; n = waiting_.load(std::memory_order_acquire))
    waiting_.wait(n, std::memory_order_acquire);
}

} // namespace Sync
