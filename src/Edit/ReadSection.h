#pragma once
// A read of the document from any thread: holds the project lock shared and the scene that was
// current when it was taken.
#include <memory>
#include <shared_mutex>

#include "Event/EventInstance.h"

namespace Edit {

class EditService;
class Scene;

class ReadSection : public Event::EventInstance {
public:
  explicit ReadSection(EditService& service);
  ~ReadSection();
  ReadSection(const ReadSection&) = delete;
  ReadSection& operator=(const ReadSection&) = delete;

  std::shared_ptr<Scene> scene;

private:
  std::shared_mutex* heldLock_;
};

} // namespace Edit
