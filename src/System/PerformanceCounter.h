#pragma once
// A stopwatch on the steady clock (nanosecond ticks).
#include <cstdint>

namespace System {

class PerformanceCounter {
public:
  static std::int64_t now();       // ticks
  static std::int64_t frequency(); // ticks per second

  void start() { start_ = now(); }
  void stop() { stop_ = now(); }
  // (stop - start) × 1000 / frequency milliseconds; 0 with an "ERROR" line when neither
  // start nor stop was taken.
  double time() const;

private:
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
};

} // namespace System
