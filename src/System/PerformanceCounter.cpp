/*
 * Reads a monotonic clock in nanoseconds and turns the distance between two stored readings into
 * milliseconds.
 */
#include "System/PerformanceCounter.h"

#include <chrono>

#include "System/Log.h"

namespace System {

std::int64_t PerformanceCounter::now()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t PerformanceCounter::frequency() { return 1000000000; }

double PerformanceCounter::time() const
{
  if (start_ == 0 && stop_ == 0) {
    Log::error("System::PerformanceCounter::time", "[PerformanceCounter] not started or stoped");
    return 0;
  }
  // A difference of 2500000 ticks gives 2500000 * 1000 / 1000000000 = 2.5 ms.
  return static_cast<double>(stop_ - start_) * 1000.0 / static_cast<double>(frequency());
}

} // namespace System
