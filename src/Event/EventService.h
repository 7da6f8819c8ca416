#pragma once
// The event hub of the user interface: nineteen listener lists, called on the UI thread in
// registration order, and the commands that other threads post or send to the UI thread.
//
// Commands travel as Qt events to an object living on the UI thread (the thread that built the
// service); "send" waits until the UI thread has run the command. Commands 3, 4, 8, 9 and 10 run
// code of other parts, which install their handler with setCommandHandler.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "Event/EventCommandType.h"
#include "Event/EventList.h"
#include "System/ServiceHolder.h"

class QObject;

namespace Edit {
class Object;
}

namespace Event {

class EventService {
public:
  EventService();
  ~EventService();
  EventService(const EventService&) = delete;
  EventService& operator=(const EventService&) = delete;

  static EventService& acquire();
  static void release();
  static EventService* Get();

  using ObjectPtr = std::shared_ptr<Edit::Object>;

  EventList<int> cursorFrame;        // 0: cursor frame
  EventList<int, int> viewRange;     // 1: first visible frame, visible frame count
  EventList<int, int> selectRange;   // 2: selection start, end (-1 = none)
  EventList<ObjectPtr> focusObject;  // 3: focused object (may be empty)
  EventList<int> cursorLayer;        // 4: cursor layer
  EventList<int> settingSection;     // 5: section shown by the object setting window
  EventList<int> sceneChanged;       // 6: scene id
  EventList<int, int> frameShown;    // 7: task type, frame
  EventList<int, int> audioLevels;   // 8: task type, frame
  EventList<> waveformReady;         // 9
  EventList<ObjectPtr> objectEdited; // 10: edited object (may be empty)
  EventList<> layerRefresh;          // 11
  EventList<> selectionChanged;      // 12
  EventList<> explorerChanged;       // 13: explorer bookmarks changed
  EventList<bool> playing;           // 14: playback started / stopped
  EventList<> startup;               // 15: start-up finished
  EventList<> exit;                  // 16: the program is about to end
  EventList<> projectLoad;           // 17: project loaded or cleared (call guarded)
  EventList<> projectSave;           // 18: project about to be saved (call guarded)

  // Removes every listener of the owner from all nineteen lists.
  void removeListener(const void* owner);

  // Runs one command on the UI thread. The payload is borrowed: a posted one belongs to its event.
  void processEventCommandMessage(int command, std::intptr_t payload);

  // From any thread: returns at once; false when the command could not be posted.
  bool postCommand(int command, std::intptr_t payload = 0);
  // The same with a payload on the heap (the report of commands 5 to 7, the image of command 9):
  // the event owns it and frees it after the run, or unrun when it is dropped (the loop ended,
  // the service went) or could not be posted. The command's handler only borrows it.
  template <class T>
  bool postCommand(int command, std::unique_ptr<T> payload)
  {
    const auto raw = reinterpret_cast<std::intptr_t>(payload.get());
    return postOwned(command, raw, OwnedPayload(payload.release(), [](void* p) { delete static_cast<T*>(p); }));
  }
  // From any thread: returns after the UI thread ran the command (runs it at once on the UI
  // thread); false when it could not be delivered.
  bool sendCommand(int command, std::intptr_t payload = 0);

  using CommandHandler = std::function<void(std::intptr_t payload)>;
  void setCommandHandler(int command, CommandHandler handler);
  // Receives exceptions that escape a command run by the event loop (command 5, failing
  // handlers). Default: logged and shown in the exception box.
  void setExceptionHandler(std::function<void(std::exception_ptr)> handler);

  bool isUiThread() const;

  // For an application-wide event filter of ours, first thing: it sees the posted commands before
  // their receiver does, and this orders what their posting thread wrote before its reads.
  static void receivePosted();

private:
  using OwnedPayload = std::unique_ptr<void, void (*)(void*)>;
  bool postOwned(int command, std::intptr_t payload, OwnedPayload owned);
  friend class CommandReceiver;
  void runFromLoop(int command, std::intptr_t payload);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  static System::ServiceHolder<EventService>& holder();
};

} // namespace Event
