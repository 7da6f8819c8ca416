#pragma once
// One listener list of the event hub: {owner key, callback} in registration order. The owner key
// is only compared. Used on the UI thread only.
#include <algorithm>
#include <functional>
#include <vector>

#include "System/Log.h"

namespace Event {

template <class... Args>
class EventList {
public:
  using Callback = std::function<void(Args...)>;

  void add(const void* owner, Callback callback) { listeners_.push_back({owner, std::move(callback)}); }
  void remove(const void* owner)
  {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [owner](const Listener& l) { return l.owner == owner; }),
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
  // As call, for lists whose listeners are plug-in handlers: an exception thrown by a listener is
  // logged and does not stop the listeners after it (so no other plug-in's data is dropped), and
  // nothing is propagated. Returns false when any listener failed.
  bool callGuarded(Args... args) const noexcept
  {
    bool ok = true;
    std::vector<Listener> copy;
    try {
      copy = listeners_;
    } catch (...) {
      return false;
    }
    for (const Listener& l : copy) {
      try {
        l.callback(args...);
      } catch (const std::exception& e) {
        ok = false;
        System::Log::error("Event::EventList::callGuarded", "listener exception.\n%s", e.what());
      } catch (...) {
        ok = false;
        System::Log::error("Event::EventList::callGuarded", "listener exception.\n%s", "unknown exception");
      }
    }
    return ok;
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
