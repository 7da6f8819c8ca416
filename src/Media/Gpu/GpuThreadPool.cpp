#include "Media/Gpu/GpuThreadPool.h"

#include "Media/Gpu/GpuContext.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <utility>

namespace Media {

namespace {
unsigned sharedHelpers()
{
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return unsigned(std::clamp(cores, 1, 4) - 1);
}
} // namespace

GpuThreadPool& GpuThreadPool::shared()
{
  // Never destroyed: helpers parked at the end of the process are not joined from a static
  // destructor, and their contexts stay with the share group as the display does.
  static GpuThreadPool* pool = new GpuThreadPool(sharedHelpers());
  return *pool;
}

GpuThreadPool::GpuThreadPool(unsigned helpers)
{
  threads_.reserve(helpers);
  // A helper that cannot be started leaves its parts to the others.
  try {
    for (unsigned i = 0; i < helpers; ++i)
      threads_.emplace_back([this] { helperLoop(); });
  } catch (const std::system_error&) {
  }
}

GpuThreadPool::~GpuThreadPool()
{
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    t.join();
}

void GpuThreadPool::takeParts()
{
  std::unique_lock lock(mutex_);
  while (job_ && next_ < parts_) {
    const unsigned part = next_++;
    const std::function<void(unsigned)>& job = *job_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job(part);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_)
      failure_ = failure;
    if (++done_ == parts_)
      finished_.notify_all();
  }
}

void GpuThreadPool::helperLoop()
{
  pthread_setname_np(pthread_self(), "GpuThreadPool");
  std::uint64_t seen = 0;
  for (;;) {
    bool gpu = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_)
        return;
      seen = generation_;
      gpu = gpu_;
    }
    if (gpu && !GpuContext::hasCurrent()) {
      // A context that cannot be made fails the part that needs it, in the job.
      try {
        GpuContext::current();
      } catch (...) {
      }
    }
    takeParts();
  }
}

void GpuThreadPool::run(unsigned parts, const std::function<void(unsigned part)>& job, bool gpu)
{
  if (parts == 0)
    return;
  if (parts == 1 || threads_.empty()) {
    for (unsigned part = 0; part < parts; ++part)
      job(part);
    return;
  }
  std::lock_guard turn(runMutex_);
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    parts_ = parts;
    next_ = done_ = 0;
    gpu_ = gpu;
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  takeParts();
  std::exception_ptr failure;
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_ == parts_; });
    job_ = nullptr;
    failure = std::exchange(failure_, nullptr);
  }
  if (failure)
    std::rethrow_exception(failure);
}

} // namespace Media
