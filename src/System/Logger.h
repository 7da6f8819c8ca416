#pragma once
// The logger: the destination of every log line once start-up has made it. Each line goes to
// up to three targets, each with its own threshold (a line passes when its level is at least the
// threshold and the threshold is above 0): the debugger output (stderr here), the view list the
// log panel shows, and the log file "%Log%/tavrin2_<time>.log", created with the first line that
// reaches it, after which the log folder is pruned to "MaxFileNum" files.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "System/Config.h"
#include "System/File.h"
#include "System/Log.h"
#include "System/ServiceHolder.h"

namespace Setting {
class SectionBinding;
}

namespace System {

class Logger {
public:
  struct Entry {
    Log::Type type; // name, level and display colour
    std::string text;
  };

  Logger();  // loads "Logger" and installs itself as the sink
  ~Logger(); // installs the discarding sink, closes the file, writes "Logger" back
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  static Logger& acquire();
  static void release();
  static Logger* Get();

  // The sink (any thread). A call made while the same thread is inside the logger is dropped.
  void write(const Log::Type& type, const char* place, const char* text);

  // For the log panel: the lock guarding the view list and the change counter.
  std::mutex& getMutex() { return mutex_; }
  const std::deque<Entry>& getViewList() const { return viewList_; } // newest first; hold the mutex
  std::int64_t getChangeCount() const { return changeCount_; }       // hold the mutex
  void clearViewList();                                              // takes the mutex
  std::deque<Entry> copyViewList();                                  // takes the mutex
  // The log file of this run, empty until one was created.
  std::wstring getFilePath();

  Config::Section section{"Logger"};
  std::int32_t MaxViewLine;
  Config::Int pMaxViewLine{section, "MaxViewLine", &MaxViewLine, 200};
  std::int32_t MaxFileNum;
  Config::Int pMaxFileNum{section, "MaxFileNum", &MaxFileNum, 5};
  std::int32_t ViewLogLevel;
  Config::Int pViewLogLevel{section, "ViewLogLevel", &ViewLogLevel, 2};
  std::int32_t FileLogLevel;
  Config::Int pFileLogLevel{section, "FileLogLevel", &FileLogLevel, 4};
  std::int32_t DebuggerLogLevel;
  Config::Int pDebuggerLogLevel{section, "DebuggerLogLevel", &DebuggerLogLevel, 0};

private:
  void openFile();
  void prune();

  std::unique_ptr<Setting::SectionBinding> binding_;
  std::mutex mutex_;
  std::deque<Entry> viewList_;
  std::int64_t changeCount_ = 1;
  File file_;
  std::wstring filePath_;
  static ServiceHolder<Logger>& holder();
};

} // namespace System
