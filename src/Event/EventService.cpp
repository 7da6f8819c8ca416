#include "Event/EventService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "Dialog/MessageBox.h"
#include "Sync/Event.h"
#include "System/Log.h"
#include "System/Text.h"
#include "System/Version.h"

namespace Event {
namespace {

int commandEventType()
{
  static const int type = QEvent::registerEventType();
  return type;
}

// Orders a posted command (the event, its fields, the payload it points to) before its run on the
// UI thread in our own code: the queue's lock lives inside the toolkit, where the thread checker
// does not see it. Each post adds to the count after the event is whole; the receiver reads the
// count before it looks at the event.
std::atomic<std::uint64_t>& handOver()
{
  static std::atomic<std::uint64_t> count{0};
  return count;
}

void postEvent(QObject* receiver, QEvent* event)
{
  handOver().fetch_add(1, std::memory_order_acq_rel);
  QCoreApplication::postEvent(receiver, event);
}

void receiveEvents() { (void)handOver().load(std::memory_order_acquire); }

void keepPayload(void*) {}

class CommandEvent : public QEvent {
public:
  CommandEvent(int command, std::intptr_t payload, std::shared_ptr<Sync::Event> done,
               std::unique_ptr<void, void (*)(void*)> owned = {nullptr, keepPayload})
      : QEvent(static_cast<QEvent::Type>(commandEventType())), command(command), payload(payload),
        done(std::move(done)), owned(std::move(owned))
  {}
  ~CommandEvent() override
  {
    // A command dropped unrun (the loop ended) still lets its sender go.
    if (done) {
      done->set();
    }
  }
  int command;
  std::intptr_t payload;
  std::shared_ptr<Sync::Event> done;
  // A posted heap payload: freed with the event, run or not.
  std::unique_ptr<void, void (*)(void*)> owned;
};

} // namespace

// Lives on the UI thread and runs the commands that arrive there.
class CommandReceiver : public QObject {
public:
  explicit CommandReceiver(EventService* service) : service_(service) {}
  bool event(QEvent* e) override
  {
    receiveEvents();
    if (e->type() != static_cast<QEvent::Type>(commandEventType())) {
      return QObject::event(e);
    }
    auto* ce = static_cast<CommandEvent*>(e);
    service_->runFromLoop(ce->command, ce->payload);
    if (ce->done) {
      ce->done->set();
      ce->done.reset();
    }
    return true;
  }

private:
  EventService* service_;
};

struct EventService::Impl {
  std::unique_ptr<CommandReceiver> receiver;
  Qt::HANDLE uiThread = nullptr;
  std::map<int, CommandHandler> handlers;
  std::function<void(std::exception_ptr)> exceptionHandler;
};

namespace {

// The message boxes' way to the UI thread: each report is copied to the heap and posted as its
// command, which owns it; the dispatcher below shows it. Without the service nothing is posted.
template <class T>
bool postReport(int command, std::unique_ptr<T> report)
{
  EventService* events = EventService::Get();
  return events && events->postCommand(command, std::move(report));
}

} // namespace

EventService::EventService() : impl_(std::make_unique<Impl>())
{
  impl_->uiThread = QThread::currentThreadId();
  impl_->receiver = std::make_unique<CommandReceiver>(this);
  Dialog::setReportPoster(
      {[](std::wstring text) { return postReport(ShowError, std::make_unique<std::wstring>(std::move(text))); },
       [](const std::exception& e) {
         return postReport(ShowException, std::make_unique<std::runtime_error>(e.what()));
       }});
}

EventService::~EventService()
{
  // Commands still queued for the receiver are dropped (their senders are let go).
  receiveEvents();
  impl_->receiver.reset();
}

System::ServiceHolder<EventService>& EventService::holder()
{
  static System::ServiceHolder<EventService> h;
  return h;
}

EventService& EventService::acquire() { return holder().acquire(); }
void EventService::release() { holder().release(); }
EventService* EventService::Get() { return holder().get(); }

void EventService::removeListener(const void* owner)
{
  cursorFrame.remove(owner);
  viewRange.remove(owner);
  selectRange.remove(owner);
  focusObject.remove(owner);
  cursorLayer.remove(owner);
  settingSection.remove(owner);
  sceneChanged.remove(owner);
  frameShown.remove(owner);
  audioLevels.remove(owner);
  waveformReady.remove(owner);
  objectEdited.remove(owner);
  layerRefresh.remove(owner);
  selectionChanged.remove(owner);
  explorerChanged.remove(owner);
  playing.remove(owner);
  startup.remove(owner);
  exit.remove(owner);
  projectLoad.remove(owner);
  projectSave.remove(owner);
}

bool EventService::isUiThread() const { return QThread::currentThreadId() == impl_->uiThread; }

void EventService::setCommandHandler(int command, CommandHandler handler)
{
  impl_->handlers[command] = std::move(handler);
}

void EventService::setExceptionHandler(std::function<void(std::exception_ptr)> handler)
{
  impl_->exceptionHandler = std::move(handler);
}

void EventService::processEventCommandMessage(int command, std::intptr_t payload)
{
  switch (command) {
  case RenderedVideoFrame:
    frameShown.call(1, static_cast<int>(payload));
    return;
  case RenderedAudioFrame:
    audioLevels.call(1, static_cast<int>(payload));
    return;
  case WaveformReady:
    waveformReady.call();
    return;
  case ThrowException: {
    if (const auto* e = reinterpret_cast<const std::runtime_error*>(payload)) {
      throw std::runtime_error(*e);
    }
    return;
  }
  case ShowException: {
    if (const auto* e = reinterpret_cast<const std::runtime_error*>(payload)) {
      Dialog::showExceptionReport(*e);
    }
    return;
  }
  case ShowError: {
    if (const auto* text = reinterpret_cast<const std::wstring*>(payload)) {
      // Shown as text, never used as a format.
      Dialog::showError(L"%ls", text->c_str());
    }
    return;
  }
  case PluginEditSection:
  case PluginEditSectionParam:
  case UpdateLayout:
  case CopyImage:
  case OutputFileEnd: {
    const auto it = impl_->handlers.find(command);
    if (it != impl_->handlers.end() && it->second) {
      it->second(payload);
    } else {
      System::Log::warn("Event::EventService::processEventCommandMessage", "no handler for EventCommandType %d.",
                        command);
    }
    return;
  }
  default:
    System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommandType.");
    return;
  }
}

void EventService::runFromLoop(int command, std::intptr_t payload)
{
  // Exceptions must not cross the event loop.
  try {
    processEventCommandMessage(command, payload);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (impl_->exceptionHandler) {
      impl_->exceptionHandler(e);
      return;
    }
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      try {
        Dialog::showException(ex);
      } catch (...) {
        // the box itself refused (Dialog::BoxesClosed at a session end during the start-up)
      }
    } catch (...) {
    }
  }
}

void EventService::receivePosted() { receiveEvents(); }

bool EventService::postCommand(int command, std::intptr_t payload)
{
  return postOwned(command, payload, OwnedPayload(nullptr, keepPayload));
}

bool EventService::postOwned(int command, std::intptr_t payload, OwnedPayload owned)
{
  if (!QCoreApplication::instance() || !impl_->receiver) {
    return false;
  }
  postEvent(impl_->receiver.get(), new CommandEvent(command, payload, nullptr, std::move(owned)));
  return true;
}

bool EventService::sendCommand(int command, std::intptr_t payload)
{
  if (isUiThread()) {
    runFromLoop(command, payload);
    return true;
  }
  if (!QCoreApplication::instance() || !impl_->receiver) {
    return false;
  }
  auto done = std::make_shared<Sync::Event>();
  postEvent(impl_->receiver.get(), new CommandEvent(command, payload, done));
  done->wait();
  return true;
}

} // namespace Event
