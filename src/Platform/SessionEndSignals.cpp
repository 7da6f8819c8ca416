/*
 * Turns termination signals into a readable descriptor that an event loop can watch. The handler
 * reaches the descriptor and notes the signal through file-level atomics, which is why one
 * instance at a time is allowed.
 */
#include "Platform/SessionEndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
std::atomic<int> g_fd{-1};
std::atomic<int> g_signal{0};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];

// Async-signal-safe: an atomic store and one write.
void handler(int sig)
{
  const int saved = errno;
  // The number is stored before the write, so it is in place once the descriptor becomes readable.
  g_signal.store(sig);
  const int fd = g_fd.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  }
  errno = saved;
}

} // namespace

SessionEndSignals::SessionEndSignals()
{
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0)
    return;
  g_signal.store(0);
  g_fd.store(fd_);
  for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(kSignals[i], &sa, &g_previous[i]);
  }
}

SessionEndSignals::~SessionEndSignals()
{
  if (fd_ < 0)
    return;
  // The order matters: the old handlers return first, then the descriptor is withdrawn, and only
  // then is it closed.
  for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  g_fd.store(-1);
  ::close(fd_);
}

int SessionEndSignals::take()
{
  // One read resets the eventfd counter, so two signals before a call give a single result, the
  // later number. The descriptor does not block, and an empty one gives 0.
  std::uint64_t count = 0;
  if (fd_ < 0 || ::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
    return 0;
  return g_signal.load();
}

} // namespace Platform
