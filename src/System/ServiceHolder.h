#pragma once
// The holder of a process-wide service: a global pointer with a holder count. acquire() makes the
// service when there is none and counts one more holder; release() counts one less and destroys
// it at zero; get() is the current instance or null. Services share no base class; each keeps
// one ServiceHolder<Self> and forwards its static functions to it.
#include <atomic>
#include <mutex>
#include <utility>

namespace System {

template <class T>
class ServiceHolder {
public:
  template <class... Args>
  T& acquire(Args&&... args)
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!instance_) {
      // The constructor may look for its own service (listeners run at the end of it): the
      // pointer is set only once the object is complete.
      T* made = new T(std::forward<Args>(args)...);
      instance_ = made;
      count_ = 0;
    }
    ++count_;
    return *instance_.load();
  }

  void release()
  {
    T* doomed = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (!instance_ || --count_ > 0) {
        return;
      }
      doomed = instance_;
    }
    // Destroyed while still reachable, so that its owners' write-back can find it; cleared after.
    delete doomed;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (instance_ == doomed) {
      instance_ = nullptr;
      count_ = 0;
    }
  }

  T* get() const { return instance_.load(); }
  int count() const { return count_; }

private:
  std::recursive_mutex mutex_;
  std::atomic<T*> instance_{nullptr};
  int count_ = 0;
};

} // namespace System
