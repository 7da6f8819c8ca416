/*
 * Turns session-end signals and the session manager's commit into the save question and an orderly
 * close. Signals come in through a descriptor watched by a notifier; one that arrives during the
 * start-up is kept in pending_ until watch replays it. The question flag and the settled edit
 * count are shared by the ways out, so that a second signal sees the open question and the closing
 * window does not ask again.
 */
#include "Startup/SessionEnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "System/Log.h"
#include "Window/WindowService.h"

namespace Startup {
namespace {

constexpr const char* kPlace = "Startup::SessionEnd";

int g_answerTime = 60000; // below the usual 90 s after which a session manager kills
bool g_questionOpen = false;
// The edit count at which a session end settled the question (answered, or recovery written).
std::optional<std::uint64_t> g_settledAt;

// Keeps the edit count instead of a flag, so a later edit undoes the settlement by itself: settled
// at 12, an edit makes it 13 and confirmQuit asks again.
void settle() { g_settledAt = Edit::EditService::getEditCounter(); }

// The save question, marked open while it is shown.
bool ask()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return true;
  // Restoring the earlier value keeps the flag set for an outer question when a nested one
  // returns.
  const bool wasOpen = g_questionOpen;
  g_questionOpen = true;
  const bool go = edit->confirmSaveProject();
  g_questionOpen = wasOpen;
  return go;
}

} // namespace

SessionEnd::SessionEnd() = default;
SessionEnd::~SessionEnd()
{
  stopWatching();
  // Still true only if watch was never reached; the closing of boxes must not outlast the
  // start-up.
  if (startingUp_)
    Dialog::closeBoxes(false);
}

void SessionEnd::setAnswerTime(int milliseconds) { g_answerTime = milliseconds; }

bool SessionEnd::confirmQuit()
{
  if (g_settledAt && *g_settledAt == Edit::EditService::getEditCounter())
    return true;
  g_settledAt.reset();
  return ask();
}

void SessionEnd::makeNotifier()
{
  // Both watchStartUp and watch come here, so an existing notifier is kept.
  if (notifier_ || signals_.descriptor() < 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(signals_.descriptor(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    const int sig = signals_.take();
    if (!sig)
      return;
    if (!startingUp_) {
      signalled(sig);
      return;
    }
    System::Log::info(kPlace, "session end (signal %d) during the start-up", sig);
    pending_ = sig;
    Dialog::closeBoxes(true);
  });
}

void SessionEnd::watchStartUp()
{
  if (!QCoreApplication::instance())
    return;
  startingUp_ = true;
  pending_ = 0;
  makeNotifier();
}

void SessionEnd::watch()
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return;
  watching_ = true;
  ending_ = false;
  g_settledAt.reset();
  if (startingUp_) {
    startingUp_ = false;
    Dialog::closeBoxes(false);
  }
  makeNotifier();
  if (const int sig = pending_; sig && notifier_) {
    pending_ = 0;
    // Deferred until the event loop runs; with the notifier as context, stopWatching also cancels
    // the call.
    QTimer::singleShot(0, notifier_.get(), [this, sig] { signalled(sig); });
  }
  if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
    // The connection is direct because the manager has to be answered before the signal returns.
    QObject::connect(
        gui, &QGuiApplication::commitDataRequest, notifier_ ? static_cast<QObject*>(notifier_.get()) : gui,
        [this](QSessionManager& manager) {
          if (!watching_)
            return;
          if (!commitData(manager.allowsInteraction()))
            manager.cancel();
          manager.release();
        },
        Qt::DirectConnection);
  }
}

void SessionEnd::stopWatching()
{
  watching_ = false;
  notifier_.reset();
}

void SessionEnd::signalled(int sig)
{
  System::Log::info(kPlace, "session end (signal %d)", sig);
  Edit::EditService* edit = Edit::EditService::Get();
  if (g_questionOpen) {
    // A question is already open (this signal's or the close button's): no one answers it.
    if (edit && edit->hasUnsavedChanges())
      edit->saveSessionRecovery();
    endNow();
    return;
  }
  if (!edit || !edit->hasUnsavedChanges()) {
    endNow();
    return;
  }
  // Written before asking, so that it is already there if no answer comes.
  edit->saveSessionRecovery();
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [this] {
    System::Log::info(kPlace, "the save question was not answered");
    endNow(); // ends the question's loop with the main loop
  });
  limit.start(g_answerTime);
  const bool go = ask();
  limit.stop();
  // ask runs a nested event loop, in which the time limit or a second signal may already have
  // called endNow.
  if (ending_)
    return; // the end is under way without an answer; the recovery project stays
  edit->removeSessionRecovery();
  if (go)
    endNow();
}

bool SessionEnd::commitData(bool interactive)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit && edit->hasUnsavedChanges()) {
    if (!interactive) {
      edit->saveSessionRecovery();
    } else if (!ask()) {
      return false;
    }
  }
  // Also reached with nothing unsaved or after a recovery was written, so the close that follows
  // asks nothing.
  settle();
  return true;
}

void SessionEnd::endNow()
{
  ending_ = true;
  // Must come before the window is closed, since confirmQuit is the window's close question and
  // would otherwise ask again.
  settle();
  if (Window::WindowService* window = Window::WindowService::Get())
    window->closeForSessionEnd();
  else
    QCoreApplication::exit(0);
}

} // namespace Startup
