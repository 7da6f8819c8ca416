#include "System/Timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <unordered_map>

#include "System/Exception.h"

namespace System {
namespace {

struct Entry {
  QTimer* timer = nullptr;
  std::shared_ptr<std::function<void()>> callback;
};

// Used on the UI thread only, so no lock.
std::unordered_map<std::uintptr_t, Entry>& timers()
{
  static std::unordered_map<std::uintptr_t, Entry> map;
  return map;
}

std::uintptr_t g_nextId = 1;

// The timer procedure: looks the id up and runs its callback; an id without entry is ignored.
void timerProc(std::uintptr_t id)
{
  const auto it = timers().find(id);
  if (it == timers().end() || !it->second.callback) {
    return;
  }
  const std::shared_ptr<std::function<void()>> keep = it->second.callback;
  if (*keep) {
    (*keep)();
  }
}

} // namespace

Timer::~Timer()
{
  try {
    clear();
  } catch (...) {
  }
}

void Timer::set(std::int32_t ms, std::function<void()> callback)
{
  if (!QCoreApplication::instance()) {
    errno = ENOTSUP;
    throw makeLastErrorException("QTimer::start", "System::Timer::set");
  }
  if (id_ == 0) {
    const std::uintptr_t id = g_nextId++;
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [id] { timerProc(id); });
    timers()[id].timer = timer;
    id_ = id;
  }
  Entry& entry = timers()[id_];
  entry.timer->start(ms < 0 ? 0 : ms);
  entry.callback = std::make_shared<std::function<void()>>(std::move(callback));
}

void Timer::clear()
{
  if (id_ == 0) {
    return;
  }
  const auto it = timers().find(id_);
  if (it != timers().end()) {
    it->second.timer->stop();
    // Deleted later: the timer may be the one whose signal is running this call.
    it->second.timer->deleteLater();
    timers().erase(it);
  }
  id_ = 0;
}

} // namespace System
