/*
 * Receives log lines as the process-wide sink and spreads them over stderr, an in-memory list and
 * a file, each with its own threshold. The constructor publishes the object through g_current and
 * installs a sink that looks it up there; the destructor undoes both before it closes anything.
 * g_liveMutex guards the object's lifetime, mutex_ its list, counter and file, and a thread-local
 * flag keeps the logger from logging into itself.
 */
#include "System/Logger.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <shared_mutex>
#include <unistd.h>

#include "Setting/SectionBinding.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace System {
namespace {

// The re-entry guard: set while this thread is inside the logger.
thread_local bool t_inLogger = false;

// Calls in flight hold this shared; the logger's destruction waits for them and then clears the
// current logger, so a sink copy taken just before the release cannot reach a dead logger.
std::shared_mutex g_liveMutex;
Logger* g_current = nullptr;

// With a threshold of 4, ERROR (level 4) passes and WARN (level 3) does not.
bool passes(const Log::Type& type, int threshold) { return threshold > 0 && type.level >= threshold; }

} // namespace

Logger::Logger() : binding_(std::make_unique<Setting::SectionBinding>(section))
{
  changeCount_ = 1;
  {
    std::unique_lock<std::shared_mutex> live(g_liveMutex);
    g_current = this;
  }
  Log::setSink([](const Log::Type& type, const char* place, const char* text) {
    // Tested before locking: a nested call comes from a thread that may already hold g_liveMutex
    // shared, and one thread must not take it twice.
    if (t_inLogger) {
      return;
    }
    std::shared_lock<std::shared_mutex> live(g_liveMutex);
    if (g_current) {
      g_current->write(type, place, text);
    }
  });
}

Logger::~Logger()
{
  Log::setSink(nullptr);
  {
    // Waits for running sink calls to leave, so destroying the logger from inside one would
    // deadlock.
    std::unique_lock<std::shared_mutex> live(g_liveMutex);
    if (g_current == this) {
      g_current = nullptr;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    viewList_.clear();
    file_.close();
  }
  binding_.reset();
}

ServiceHolder<Logger>& Logger::holder()
{
  static ServiceHolder<Logger> h;
  return h;
}

Logger& Logger::acquire() { return holder().acquire(); }
void Logger::release() { holder().release(); }
Logger* Logger::Get() { return holder().get(); }

void Logger::write(const Log::Type& type, const char* place, const char* text)
{
  if (t_inLogger) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  t_inLogger = true;
  char line[1024];
  const size_t length = Log::formatLine(line, type.name, place, text);
  if (passes(type, DebuggerLogLevel)) {
    std::fwrite(line, 1, length, stderr);
  }
  try {
    if (passes(type, ViewLogLevel)) {
      size_t start = 0;
      for (size_t i = 0; i <= length; ++i) {
        // The end of the text also closes a piece, so a line cut before its newline is still
        // stored. "a\nb\n" gives the entries "a" and "b", with "b" in front; empty pieces are
        // dropped.
        if (i == length || line[i] == '\n' || line[i] == '\r' || line[i] == '\0') {
          if (i > start) {
            viewList_.push_front({type, std::string(line + start, i - start)});
            ++changeCount_;
          }
          start = i + 1;
        }
      }
      // A negative limit keeps everything; otherwise the oldest entries leave from the back.
      if (MaxViewLine >= 0) {
        while (viewList_.size() > static_cast<size_t>(MaxViewLine)) {
          viewList_.pop_back();
        }
      }
    }
    if (passes(type, FileLogLevel)) {
      if (!file_.isOpen()) {
        openFile();
      }
      file_.write(line, static_cast<std::uint32_t>(length));
    }
  } catch (...) {
    // nothing the logger does is reported
  }
  // Has to be reached after a failure too, hence the catch-all above: a flag left set would
  // silence this thread for good.
  t_inLogger = false;
}

void Logger::openFile()
{
  const std::wstring path = FileName::makeTimeStampedName(L"%Log%/", L"tavrin2", L"log");
  file_.open(path, File::WriteShared);
  // Set before prune, which compares against it to spare the new file.
  filePath_ = path;
  prune();
}

void Logger::prune()
{
  if (MaxFileNum < 0) {
    return;
  }
  const std::wstring folder = FileName::toExpandedPath(L"%Log%");
  // Sorted by name explicitly: with time-stamped names, newest last.
  std::vector<FileEntry> files = FileName::getFileList(folder + L"/*.log", folder);
  const auto sorted = FileName::sortFileList(files);
  size_t position = 0;
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it, ++position) {
    // Position 0 is the newest name: with MaxFileNum 5, positions 0 to 4 stay and older files are
    // deleted.
    if (position < static_cast<size_t>(MaxFileNum) || (*it)->path == filePath_) {
      continue; // the file being written is never deleted
    }
    ::unlink(File::nativePath((*it)->path).c_str());
  }
}

void Logger::clearViewList()
{
  std::lock_guard<std::mutex> lock(mutex_);
  viewList_.clear();
}

std::deque<Logger::Entry> Logger::copyViewList()
{
  std::lock_guard<std::mutex> lock(mutex_);
  return viewList_;
}

std::wstring Logger::getFilePath()
{
  std::lock_guard<std::mutex> lock(mutex_);
  return filePath_;
}

} // namespace System
