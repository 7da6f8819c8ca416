#pragma once
// A named pipe for tests of readers and writers that must refuse it. A reader that blocks opening
// it is let go after a grace period (a writer opens and closes the pipe, so the reader sees an
// empty stream), and so is a writer (a reader opens it and reads to the end): a test of a faulty
// reader or writer fails instead of hanging.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace TestSupport {

class FifoFile {
public:
  explicit FifoFile(std::filesystem::path path);
  ~FifoFile();
  FifoFile(const FifoFile&) = delete;
  FifoFile& operator=(const FifoFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A reader sat blocked in its open past the grace period.
  bool readerBlocked() const { return blocked_.load(); }
  // A writer sat blocked in its open past the grace period.
  bool writerBlocked() const { return writerBlocked_.load(); }

private:
  std::filesystem::path path_;
  std::atomic<bool> blocked_{false};
  std::atomic<bool> writerBlocked_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread releaser_;
};

} // namespace TestSupport
