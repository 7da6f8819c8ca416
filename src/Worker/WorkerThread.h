#pragma once
// A named thread that runs queued tasks in order. Each task carries an integer key so queued work
// of one kind can be cancelled; an optional semaphore bounds the queue (a pusher blocks while it
// is full); a barrier waits until everything queued before it has run. A task that throws is
// logged and the thread goes on.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Sync/Event.h"
#include "Sync/Semaphore.h"

namespace Worker {

class WorkerThread {
public:
  // Key reserved for barrier tasks.
  static constexpr int kBarrierKey = -1;

  // Starts the thread at once; failure is the standard system error of std::thread.
  explicit WorkerThread(const char* name);
  ~WorkerThread(); // stop
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Appends the task (after taking a queue slot, blocking while the queue is full) and wakes
  // the thread. A stopped worker drops the task without running it (and returns false).
  bool pushTask(int key, std::function<void()> task);
  // As pushTask, unless a task with the key `unless` waits in the queue: looked at and appended
  // under one lock. False when it was not appended.
  bool pushTaskUnlessQueued(int key, std::function<void()> task, int unless);
  // Drops every queued task with the key (not the running one) and frees their slots.
  void cancelTasks(int key);
  // Returns when every task queued before it has run; at once when stopped. Called from the
  // worker's own thread it would wait for itself: that is refused with the standard
  // "resource deadlock would occur" error.
  void waitTasks();
  // Clears the running flag, wakes and joins the thread, drops the queued tasks (a barrier among
  // them is released). Refused from the worker's own thread; nothing when stopped.
  void stop();
  // The first half of stop: clears the running flag and wakes the thread, which ends after the
  // task it runs, and waits until no task runs any more. What the thread's end tears down (its
  // GL context) goes on while the caller ends other workers; stop() joins it.
  void endTasks();

  // The queue bound: setMax(n) right after construction.
  Sync::Semaphore semaphore;
  Sync::Semaphore& getSemaphore() { return semaphore; }

  const std::string& getName() const { return name_; }
  bool isRunning() const { return running_; }
  bool isBusy() const { return busy_; }
  bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  size_t getQueueSize() const;
  // Whether a task with the key is waiting in the queue (not the running one).
  bool isQueued(int key) const;

private:
  struct Task {
    int key;
    std::function<void()> callback;
  };

  void threadMain();
  bool processTask();

  std::string name_;
  mutable std::mutex mutex_;
  Sync::Event wake_;
  std::deque<Task> queue_;
  std::atomic<bool> running_{true};
  std::atomic<bool> busy_{false};
  Sync::Event loopEnded_; // set when the thread runs no task any more
  std::thread thread_;
};

} // namespace Worker
