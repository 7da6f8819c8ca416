#pragma once
// Mix-in of panels and controls that register listeners: holds the event service and removes
// every listener registered under its own address when destroyed. Register with eventOwner()
// (equal to the owner's "this" when EventInstance is its first base).
#include "Event/EventService.h"

namespace Event {

class EventInstance {
public:
  EventInstance() : eventService(EventService::Get()) {}
  ~EventInstance()
  {
    if (EventService* s = EventService::Get()) {
      s->removeListener(this);
    }
  }
  EventInstance(const EventInstance&) = delete;
  EventInstance& operator=(const EventInstance&) = delete;

  const void* eventOwner() const { return this; }

protected:
  EventService* eventService;
};

} // namespace Event
