#include "Worker/WorkerThread.h"

#include <pthread.h>
#include <system_error>

#include "System/Log.h"
#include "System/Process.h"

namespace Worker {

WorkerThread::WorkerThread(const char* name) : name_(name ? name : "")
{
  thread_ = std::thread([this] { threadMain(); });
}

WorkerThread::~WorkerThread()
{
  try {
    stop();
  } catch (...) {
    // destroyed from its own thread: cannot join; leave the thread to end by itself
    if (thread_.joinable()) {
      thread_.detach();
    }
  }
}

bool WorkerThread::pushTask(int key, std::function<void()> task)
{
  if (!running_) {
    return false;
  }
  semaphore.acquire();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
      queue_.push_back({key, std::move(task)});
      // The thread resets the wake event only after seeing an empty queue under this lock, so
      // a queue that was not empty needs no new signal.
      if (queue_.size() == 1) {
        wake_.set();
      }
      return true;
    }
  }
  semaphore.release();
  return false;
}

bool WorkerThread::pushTaskUnlessQueued(int key, std::function<void()> task, int unless)
{
  if (!running_) {
    return false;
  }
  semaphore.acquire();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool blocked = false;
    for (const Task& t : queue_) {
      blocked = blocked || t.key == unless;
    }
    if (running_ && !blocked) {
      queue_.push_back({key, std::move(task)});
      if (queue_.size() == 1) {
        wake_.set();
      }
      return true;
    }
  }
  semaphore.release();
  return false;
}

void WorkerThread::cancelTasks(int key)
{
  int removed = 0;
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->key == key) {
        dropped.push_back(std::move(*it));
        it = queue_.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
  }
  semaphore.release(removed);
  // dropped tasks are destroyed here, outside the lock
}

void WorkerThread::waitTasks()
{
  if (!running_) {
    return;
  }
  if (isWorkerThread()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  auto done = std::make_shared<Sync::Event>();
  if (pushTask(kBarrierKey, [done] { done->set(); })) {
    done->wait();
  }
}

void WorkerThread::endTasks()
{
  if (!thread_.joinable()) {
    return;
  }
  if (isWorkerThread()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    wake_.set();
  }
  loopEnded_.wait();
}

void WorkerThread::stop()
{
  if (!running_.load() && !thread_.joinable()) {
    return;
  }
  if (isWorkerThread()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    wake_.set();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(queue_);
  }
  // Waiters at a barrier are let go; blocked pushers get their slots back (and then drop).
  for (Task& t : dropped) {
    if (t.key == kBarrierKey && t.callback) {
      t.callback();
    }
  }
  semaphore.release(static_cast<int>(dropped.size()));
}

size_t WorkerThread::getQueueSize() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool WorkerThread::isQueued(int key) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Task& t : queue_) {
    if (t.key == key) {
      return true;
    }
  }
  return false;
}

void WorkerThread::threadMain()
{
  // The system keeps 15 characters of a thread's name; logs keep the full name.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  System::Process::SetThreadPriority("WorkerThreadPriority");
  while (running_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Checked under the lock stop() sets it under: a stop between the loop's test and here
      // would otherwise have its wake reset below and never be seen.
      if (!running_) {
        break;
      }
      if (queue_.empty()) {
        wake_.reset();
        lock.unlock();
        wake_.wait();
      }
    }
    while (running_ && processTask()) {
    }
  }
  loopEnded_.set();
}

bool WorkerThread::processTask()
{
  busy_ = true;
  Task task;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty()) {
      task = std::move(queue_.front());
      queue_.pop_front();
      found = true;
    }
  }
  if (found) {
    semaphore.release();
    try {
      if (task.callback) {
        task.callback();
      }
    } catch (const std::exception& e) {
      System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name_.c_str(), e.what());
    } catch (...) {
      System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name_.c_str(),
                         "unknown exception");
    }
  }
  busy_ = false;
  try {
    task.callback = nullptr;
  } catch (const std::exception& e) {
    System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name_.c_str(), e.what());
  }
  return found;
}

} // namespace Worker
