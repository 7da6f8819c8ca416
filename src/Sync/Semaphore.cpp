/*
 * Hands out up to max_ slots under one mutex; until setMax() succeeds, max_ is 0 and acquire() and
 * release() pass straight through.
 */
#include "Sync/Semaphore.h"

#include <algorithm>

namespace Sync {

void Semaphore::setMax(int n)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (n <= 0 || max_ > 0) {
    return;
  }
  max_ = n;
  count_ = n;
}

bool Semaphore::exists() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return max_ > 0;
}

int Semaphore::getMax() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return max_;
}

int Semaphore::getCount() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void Semaphore::acquire()
{
  std::unique_lock<std::mutex> lock(mutex_);
  if (max_ == 0) {
    return;
  }
  // Rechecked on each waking, as another waiter may have taken the slot.
  cv_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

void Semaphore::release(int n)
{
  if (n <= 0) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (max_ == 0) {
      return;
    }
    // With max_ 4 and count_ 3, release(2) gives 4, not 5.
    count_ = std::min(max_, count_ + n);
  }
  cv_.notify_all();
}

} // namespace Sync
