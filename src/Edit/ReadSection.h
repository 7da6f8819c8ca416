#pragma once
// A read of the document from any thread: holds the project lock shared and the scene that was
// current when it was taken.
#include <memory>

namespace Event {
class EventService;
}
namespace Sync {
class ReadWriteLock;
}

namespace Edit {

class EditService;
class Scene;

// It registers no listeners, so unlike an update section it does not remove any when it ends:
// the listener lists belong to the UI thread and a reader runs on other threads.
class ReadSection {
public:
  explicit ReadSection(EditService& service);
  ~ReadSection();
  ReadSection(const ReadSection&) = delete;
  ReadSection& operator=(const ReadSection&) = delete;

  Event::EventService* eventService;
  std::shared_ptr<Scene> scene;

private:
  Sync::ReadWriteLock* heldLock_;
};

} // namespace Edit
