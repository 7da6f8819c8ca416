#pragma once
// A UI-thread timer with a callback, run by the event loop of the thread that set it (QTimer).
// All callbacks live in one process-wide map from timer id to callback; a callback may clear or
// set its own timer again, and the running callback stays valid until it returns.
#include <cstdint>
#include <functional>

namespace System {

class Timer {
public:
  Timer() = default;
  ~Timer(); // clear, failures ignored
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Without an id: starts a new periodic timer and keeps its id; with one: re-arms that timer
  // with the new period. Then stores the callback under the id, replacing an earlier one.
  void set(std::int32_t ms, std::function<void()> callback);
  // Nothing without an id; else stops the timer, forgets its callback and sets the id to 0.
  void clear();
  std::uintptr_t getId() const { return id_; }
  bool isSet() const { return id_ != 0; }

private:
  std::uintptr_t id_ = 0;
};

} // namespace System
