/*
 * Wraps a timerfd: setInterval() arms it, acknowledge() reads its count of expirations and clear()
 * disarms it. A failure to create or set it throws, while a failed read counts as 0.
 */
#include "Sync/Timer.h"

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

#include "System/Exception.h"

namespace Sync {

Timer::Timer()
{
  fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd_ < 0) {
    throw System::makeLastErrorException("timerfd_create", "Sync::Timer::Timer");
  }
}

Timer::~Timer()
{
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void Timer::setInterval(std::int32_t ms)
{
  itimerspec spec{};
  // 1500 ms becomes 1 s and 500 * 1000000 = 500000000 ns, as tv_nsec must stay below one second.
  const long ns = static_cast<long>(ms % 1000) * 1000000L;
  spec.it_interval.tv_sec = ms / 1000;
  spec.it_interval.tv_nsec = ns;
  spec.it_value = spec.it_interval;
  if (ms <= 0) {
    spec.it_value.tv_nsec = 1; // due at once (0 would disarm)
  }
  if (::timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
    throw System::makeLastErrorException("timerfd_settime", "Sync::Timer::setInterval");
  }
}

void Timer::clear()
{
  itimerspec spec{};
  if (::timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
    throw System::makeLastErrorException("timerfd_settime", "Sync::Timer::clear");
  }
  acknowledge();
}

std::uint64_t Timer::acknowledge()
{
  std::uint64_t n = 0;
  // The descriptor is non-blocking, so with nothing expired the read fails at once instead of
  // waiting.
  if (::read(fd_, &n, sizeof(n)) != static_cast<ssize_t>(sizeof(n))) {
    return 0;
  }
  return n;
}

} // namespace Sync
