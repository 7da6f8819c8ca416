/*
 * Gives the process one chance to run a recovery callback when a fatal signal arrives, then ends
 * it. The callback and the entered flag are atomics shared by all threads, and the callback can be
 * set before or after the handler is installed.
 */
#include "Platform/RecoveryHandler.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::atomic<RecoveryCallback> g_callback{nullptr};
std::atomic<bool> g_entered{false};
alignas(16) char g_altStack[256 * 1024];

void handler(int sig)
{
  // Only the first fatal signal recovers; a fault inside the recovery ends the process at once.
  if (!g_entered.exchange(true)) {
    if (RecoveryCallback callback = g_callback.load()) {
      callback();
    }
  }
  // With the default action restored, raising the signal again ends the process with its real
  // cause. _Exit is the fallback should raise() return, for example with status 139 for SIGSEGV
  // (128 + 11).
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

} // namespace

void installRecoveryHandler()
{
  static std::once_flag once;
  std::call_once(once, [] {
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof(g_altStack);
    sigaltstack(&ss, nullptr);
    for (int sig : kSignals) {
      struct sigaction sa {};
      sa.sa_handler = handler;
      // SA_NODEFER leaves the signal unblocked during the callback, so a second fault there
      // re-enters the handler and finds g_entered set.
      sa.sa_flags = SA_ONSTACK | SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  });
}

void setRecoveryCallback(RecoveryCallback callback) { g_callback.store(callback); }
RecoveryCallback getRecoveryCallback() { return g_callback.load(); }

} // namespace Platform
