#pragma once
// A few helper threads for work on a frame split into parts (a read-back in bands, rows converted
// to 8 bits). A helper that touches the GPU gets its own context in the share group on first use,
// like every other thread; the calling thread runs parts too.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Media {

class GpuThreadPool {
public:
  // The process-wide pool: one thread fewer than the cores this process may run on, at most three
  // (more threads only contend for memory). It lives to the end of the process.
  static GpuThreadPool& shared();

  explicit GpuThreadPool(unsigned helpers);
  ~GpuThreadPool();
  GpuThreadPool(const GpuThreadPool&) = delete;
  GpuThreadPool& operator=(const GpuThreadPool&) = delete;

  // The least pixels a part of a job over an image should have: waking a helper costs more than
  // it saves on a smaller one.
  static constexpr std::uint64_t kMinPartPixels = 256 * 1024;

  // Threads that run parts at once, the caller included.
  unsigned width() const { return unsigned(threads_.size()) + 1; }
  // The most parts worth splitting even work into: twice the width, so that the threads already
  // running take over the share of a helper that wakes late.
  unsigned mostParts() const { return 2 * width(); }
  // Runs job(part) for every part in [0, parts) on the helpers and the calling thread and returns
  // when all have run; the first exception of a part is rethrown here. Callers take turns: a run
  // waits for the one before it. For a job on the GPU (`gpu`, the caller has a context) a helper
  // without a context makes it before it takes a part: the display makes contexts one after
  // another, and the first run would wait for all of them; its parts go to the threads ready.
  void run(unsigned parts, const std::function<void(unsigned part)>& job, bool gpu = false);

private:
  void helperLoop();
  void takeParts();

  std::mutex runMutex_; // one run at a time
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void(unsigned)>* job_ = nullptr;
  unsigned parts_ = 0, next_ = 0, done_ = 0;
  bool gpu_ = false;
  std::uint64_t generation_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace Media
