#pragma once
// A counting semaphore with a maximum, created on demand (a worker's queue bound).
#include <condition_variable>
#include <mutex>

namespace Sync {

class Semaphore {
public:
  Semaphore() = default;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Creates it with initial count = maximum = n; nothing when n is 0 or it exists already.
  void setMax(int n);
  bool exists() const;
  int getMax() const;
  int getCount() const;
  // Takes one slot, blocking while none is free; nothing when it does not exist.
  void acquire();
  // Gives back n slots (never above the maximum).
  void release(int n = 1);

private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  int max_ = 0;
  int count_ = 0;
};

} // namespace Sync
