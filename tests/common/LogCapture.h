#pragma once
// Records every log call made while it lives (level name, place, text), then puts the
// discarding sink back.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "System/Log.h"

namespace TestSupport {

class LogCapture {
public:
  struct Line {
    std::string level;
    std::string place;
    std::string text;
  };

  LogCapture()
  {
    // The sink holds the state, not this object: another thread may still be inside a copy of
    // the sink after the capture has been destroyed.
    System::Log::setSink([state = state_](const System::Log::Type& type, const char* place, const char* text) {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->lines.push_back({type.name, place, text});
    });
  }
  ~LogCapture() { System::Log::setSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
  }
  // Lines of one level (all levels for an empty name).
  std::vector<Line> at(const std::string& level) const
  {
    std::vector<Line> out;
    for (const Line& l : lines()) {
      if (level.empty() || l.level == level) {
        out.push_back(l);
      }
    }
    return out;
  }
  void clear()
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lines.clear();
  }

private:
  struct State {
    std::mutex mutex;
    std::vector<Line> lines;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace TestSupport
