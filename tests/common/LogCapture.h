#pragma once
// Records every log call made while it lives (level name, place, text), then puts the
// discarding sink back.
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
    System::Log::setSink([this](const System::Log::Type& type, const char* place, const char* text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({type.name, place, text});
    });
  }
  ~LogCapture() { System::Log::setSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

} // namespace TestSupport
