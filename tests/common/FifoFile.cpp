#include "FifoFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

FifoFile::FifoFile(std::filesystem::path path) : path_(std::move(path))
{
  if (::mkfifo(path_.c_str(), 0600) != 0)
    throw std::runtime_error("mkfifo failed: " + path_.string());
  releaser_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; }))
      return;
    // A non-blocking writer's open succeeds only while a reader has the pipe open.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        blocked_.store(true);
        ::close(fd);
      }
      // A non-blocking reader's read says "try again" only while a writer has the pipe open; it
      // is read to the end, so that the writer is not stopped by a broken pipe.
      const int in = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (in >= 0) {
        char bytes[4096];
        for (;;) {
          const ssize_t n = ::read(in, bytes, sizeof bytes);
          if (n < 0 && errno == EINTR)
            continue;
          if (n == 0 || (n < 0 && errno != EAGAIN))
            break;
          writerBlocked_.store(true);
          if (n < 0) {
            pollfd wait{in, POLLIN, 0};
            ::poll(&wait, 1, -1);
          }
        }
        ::close(in);
      }
    }
  });
}

FifoFile::~FifoFile()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  releaser_.join();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

} // namespace TestSupport
