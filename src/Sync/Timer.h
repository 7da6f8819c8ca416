#pragma once
// A periodic waitable timer on a timerfd. The main loop watches getHandle() and runs the owner's
// callback when it is readable; acknowledge() reads (and so resets) the expirations.
#include <cstdint>

namespace Sync {

class Timer {
public:
  Timer(); // failure throws (timerfd_create)
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // First due after ms milliseconds, then every ms milliseconds.
  void setInterval(std::int32_t ms);
  void clear();
  int getHandle() const { return fd_; }
  // Expirations since the last call (0 when none); resets the handle.
  std::uint64_t acknowledge();

private:
  int fd_ = -1;
};

} // namespace Sync
