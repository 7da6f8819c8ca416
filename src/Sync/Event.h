#pragma once
// A manual-reset event on an eventfd: set() signals it until reset(); wait() blocks while it is
// not signalled. The descriptor can be watched by the main loop (readable while signalled).
#include <cstdint>

namespace Sync {

class Event {
public:
  Event(); // not signalled; failure throws (eventfd)
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  void wait();                       // no time-out; failure throws
  bool wait(std::int32_t timeoutMs); // false on time-out
  bool isSet() const;
  int getHandle() const { return fd_; }

private:
  int fd_ = -1;
};

} // namespace Sync
