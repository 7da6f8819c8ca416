#include "Edit/ReadSection.h"

#include "Edit/EditService.h"
#include "Event/EventService.h"

namespace Edit {

ReadSection::ReadSection(EditService& service)
    : eventService(Event::EventService::Get()), heldLock_(&service.getProjectLock())
{
  // The lock first: the UI thread replaces the current-scene pointer only while it holds the
  // lock exclusively, so the copy is always whole.
  heldLock_->lock_shared();
  scene = service.getCurrentScene();
}

ReadSection::~ReadSection()
{
  heldLock_->unlock_shared();
  scene.reset();
}

} // namespace Edit
