#pragma once
// The time that the document scripts of one frame ("スクリプト制御", the script blocks of texts)
// may take together. A frame's render makes one and makes it current on every thread while that
// thread works for the frame (the walk, each of the frame's jobs). A restricted run then ends at
// its own limit or when the frame's time is spent, whichever comes first; once it is spent the
// frame's later runs are skipped, with one WARN for the frame. A frame whose result will not be
// used (a preview giving way to an edit, a worker that stops) stops its scripts at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Plugin {

// A run that did not start or was stopped because its frame's scripts were given up: nothing
// of it is logged.
struct ScriptSkipped : std::runtime_error {
  ScriptSkipped() : std::runtime_error("script skipped") {}
};

class ScriptFrameBudget {
public:
  // `abandoned`: whether the frame's result will not be used (asked from any thread of the frame
  // while its scripts run). `timeOf`: a budget whose time this one spends (a scene image made
  // for a frame and kept by a cache: its scripts spend the frame's time, but are not given up
  // with the frame).
  explicit ScriptFrameBudget(std::function<bool()> abandoned = {}, std::shared_ptr<ScriptFrameBudget> timeOf = {});
  ScriptFrameBudget(const ScriptFrameBudget&) = delete;
  ScriptFrameBudget& operator=(const ScriptFrameBudget&) = delete;

  // How long the document scripts of one frame may run together (5 s); tests shorten it.
  static void setFrameTime(std::chrono::milliseconds time);
  static std::chrono::milliseconds frameTime();

  // The budget of the frame this thread works for now, or none.
  static const std::shared_ptr<ScriptFrameBudget>& current();
  // Makes a budget current on this thread while it lives (none: the thread works for no frame).
  class Scope {
  public:
    explicit Scope(std::shared_ptr<ScriptFrameBudget> budget);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    std::shared_ptr<ScriptFrameBudget> saved_;
  };

  // For the runs: the steady-clock time (nanoseconds) a run starting at `now` must end by, or 0
  // when the frame has no time left or is given up (the first such answer logs the frame's WARN).
  std::int64_t startRun(std::int64_t now);
  // The run that started at `start` ended at `now`: its time is spent.
  void endRun(std::int64_t start, std::int64_t now);
  bool abandoned() const { return abandoned_ && abandoned_(); }

private:
  ScriptFrameBudget& time() { return timeOf_ ? timeOf_->time() : *this; }

  std::function<bool()> abandoned_;
  std::shared_ptr<ScriptFrameBudget> timeOf_;
  std::atomic<std::int64_t> spent_{0};
  std::atomic<bool> told_{false};
};

} // namespace Plugin
