#pragma once
// A class of which at most one object exists at a time and which can be destroyed and built again
// while the program runs (panels moved between the main window and a floating frame):
//
//   class LogComponent : public Window::WindowClient, public System::Singleton<LogComponent> { ... };
//   LogComponent::createInstance();   // owned here until destroyInstance
//   LogComponent::getInstance();      // throws "singleton instance not created." without one
//
// createInstance registers the object once it is whole (its own constructor and those of its members
// see no instance yet); it unregisters when it goes.
#include <memory>
#include <utility>

#include "System/Exception.h"

namespace System {

template <class T>
class Singleton {
public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The object, or null.
  static T* getPointer() { return pointer_; }
  // The object; throws when there is none.
  static T& getInstance()
  {
    if (!pointer_)
      throw makeException("System::Singleton::getInstance", "singleton instance not created.");
    return *pointer_;
  }
  // Builds the object and keeps it; an object that exists is destroyed first.
  template <class... Args>
  static T& createInstance(Args&&... args)
  {
    destroyInstance();
    owned_ = std::make_unique<T>(std::forward<Args>(args)...);
    pointer_ = owned_.get();
    registered_ = pointer_;
    return *owned_;
  }
  // Destroys the object built by createInstance (nothing when there is none).
  static void destroyInstance()
  {
    // moved out first: the destructor may look for its own class
    std::unique_ptr<T> doomed = std::move(owned_);
    doomed.reset();
  }

protected:
  Singleton() = default;
  // Runs after T's destructor: compared as the base, since there is no T left to cast to.
  ~Singleton()
  {
    if (registered_ == this) {
      pointer_ = nullptr;
      registered_ = nullptr;
    }
  }

private:
  static inline T* pointer_ = nullptr;
  static inline const Singleton* registered_ = nullptr; // pointer_ as its base
  static inline std::unique_ptr<T> owned_;
};

} // namespace System
