#pragma once
// One listener list of the event hub: {owner key, callback} in registration order. The owner key
// is only compared. Used on the UI thread only.
#include <algorithm>
#include <functional>
#include <vector>

namespace Event {

template <class... Args>
class EventList {
public:
  using Callback = std::function<void(Args...)>;

  void add(const void* owner, Callback callback) { listeners_.push_back({owner, std::move(callback)}); }
  void remove(const void* owner)
  {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [owner](const Listener& l) { return l.owner == owner; }),
                     listeners_.end());
  }
  // Calls every listener in order, over a copy, so that listeners may add or remove listeners.
  // An empty callback throws std::bad_function_call.
  void call(Args... args) const
  {
    const std::vector<Listener> copy = listeners_;
    for (const Listener& l : copy) {
      l.callback(args...);
    }
  }
  // As call, but a standard exception thrown by a listener ends this pass (the listeners after
  // it are skipped) and is not propagated. Returns false when that happened.
  bool callGuarded(Args... args) const noexcept
  {
    try {
      call(args...);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  size_t size() const { return listeners_.size(); }
  bool empty() const { return listeners_.empty(); }

private:
  struct Listener {
    const void* owner;
    Callback callback;
  };
  std::vector<Listener> listeners_;
};

} // namespace Event
