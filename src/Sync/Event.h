#pragma once
// A manual-reset event on an eventfd: set() signals it until reset(); wait() blocks while it is
// not signalled. The descriptor can be watched by the main loop (readable while signalled).
#include <atomic>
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
  // Set with release before the descriptor is signalled, read with acquire after a wait succeeds:
  // what the setter wrote before set() is visible to the waiter in the language's memory model
  // too (and to race checkers, which do not see the descriptor as a synchronisation).
  std::atomic<std::uint64_t> sets_{0};
};

} // namespace Sync
