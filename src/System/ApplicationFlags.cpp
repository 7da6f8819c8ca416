#include "System/ApplicationFlags.h"

#include <atomic>

namespace System {
namespace {
// Lock-free atomics: the crash flag is also set from the fatal-signal handler.
std::atomic<bool> crashFlag{false};
std::atomic<bool> restartFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

bool isCrashFlag() { return crashFlag.load(); }
void setCrashFlag() { crashFlag.store(true); }
bool isRestartFlag() { return restartFlag.load(); }
void setRestartFlag() { restartFlag.store(true); }

void resetApplicationFlagsForTest()
{
  crashFlag.store(false);
  restartFlag.store(false);
}

} // namespace System
