/*
 * A manual-reset event on an eventfd. set makes the counter non-zero and the descriptor readable;
 * wait and isSet only poll, so the event stays set until reset reads the counter back to zero.
 */
#include "Sync/Event.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "System/Exception.h"

namespace Sync {

Event::Event()
{
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) {
    throw System::makeLastErrorException("eventfd", "Sync::Event::Event");
  }
}

Event::~Event()
{
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void Event::set()
{
  // Pairs with the acquire loads after a successful poll, so that a woken thread sees what was
  // written before set.
  sets_.fetch_add(1, std::memory_order_release);
  const std::uint64_t one = 1;
  // The counter only has to be non-zero; a full counter (EAGAIN) is signalled already.
  while (::write(fd_, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

void Event::reset()
{
  std::uint64_t value;
  // The descriptor is non-blocking: resetting an unset event fails with EAGAIN and returns at
  // once.
  while (::read(fd_, &value, sizeof(value)) < 0 && errno == EINTR) {
  }
}

bool Event::wait(std::int32_t timeoutMs)
{
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeoutMs);
    if (r > 0) {
      sets_.load(std::memory_order_acquire);
      return true;
    }
    if (r == 0) {
      return false;
    }
    if (errno != EINTR) {
      throw System::makeLastErrorException("poll", "Sync::Event::wait");
    }
  }
}

// A negative timeout makes poll wait without limit.
void Event::wait() { wait(-1); }

bool Event::isSet() const
{
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0)
    return false;
  sets_.load(std::memory_order_acquire);
  return true;
}

} // namespace Sync
