#include "Startup/Application.h"

#include <clocale>
#include <memory>
#include <stdexcept>

#include <QCoreApplication>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Event/EventService.h"
#include "Platform/RecoveryHandler.h"
#include "Startup/Restart.h"
#include "Startup/SessionEnd.h"
#include "System/ApplicationFlags.h"
#include "System/Log.h"
#include "Window/WindowService.h"

namespace Startup {
namespace {

Application::Observer& observer()
{
  static Application::Observer o;
  return o;
}

std::function<void()>& messageLoop()
{
  static std::function<void()> loop;
  return loop;
}

void notify(const char* phase, const char* step)
{
  if (observer()) {
    observer()(phase, step);
  }
}

// The window service's loop. An exception that a command or a handler lets out of the event
// hub ends the loop and is thrown again here, outside the loop, for the crash path.
void runDefaultLoop()
{
  Window::WindowService* window = Window::WindowService::Get();
  if (!window) {
    return;
  }
  std::exception_ptr escaped;
  if (Event::EventService* events = Event::EventService::Get()) {
    events->setExceptionHandler([&escaped](std::exception_ptr e) {
      if (!escaped) {
        escaped = e;
      }
      QCoreApplication::exit(1);
    });
  }
  struct Reset {
    ~Reset()
    {
      if (Event::EventService* events = Event::EventService::Get()) {
        events->setExceptionHandler(nullptr);
      }
    }
  } reset;
  window->processMessage();
  if (escaped) {
    std::rethrow_exception(escaped);
  }
}

// A box that waits until the services are released: logged at once, while the logger runs.
void showLoggedExceptionBox(const std::exception& e) { Dialog::showErrorBox(e.what(), Dialog::kExceptionCaption); }

} // namespace

void Application::setObserver(Observer o) { observer() = std::move(o); }
void Application::setMessageLoop(std::function<void()> loop) { messageLoop() = std::move(loop); }

Application::Application(std::vector<std::wstring> arguments)
{
  context_.arguments = std::move(arguments);
  // The toolkit's application object switched number formatting to the user's locale; scripts,
  // files and printf-style numbers expect a decimal point.
  std::setlocale(LC_NUMERIC, "C");
}

Application::~Application()
{
  if (!created_.empty()) {
    releaseAll();
  }
}

void Application::startUp()
{
  try {
    for (const StartupStep& step : getStartupSteps()) {
      notify("create", step.name);
      step.create(context_);
      created_.push_back(&step);
    }
  } catch (const Dialog::BoxesClosed&) {
    // A session end while a box of the start-up waited: no failure, nothing to show.
    System::Log::info("Startup::Application::startUp", "start-up given up at a session end");
    releaseAll();
    throw;
  } catch (const std::exception& e) {
    // Logged while the logger still runs, then everything made so far is released.
    Dialog::logExceptionReport(e);
    releaseAll();
    throw;
  } catch (...) {
    const std::runtime_error e("unknown exception.");
    Dialog::logExceptionReport(e);
    releaseAll();
    throw e;
  }
}

bool Application::runLoop()
{
  try {
    if (messageLoop()) {
      messageLoop()();
    } else {
      runDefaultLoop();
    }
    return true;
  } catch (const std::exception& e) {
    System::setCrashFlag();
    Dialog::showException(e);
    if (Edit::EditService* edit = Edit::EditService::Get()) {
      edit->applicationRecovery();
    }
  } catch (...) {
    const std::runtime_error e("unknown exception.");
    System::setCrashFlag();
    Dialog::showException(e);
    if (Edit::EditService* edit = Edit::EditService::Get()) {
      edit->applicationRecovery();
    }
  }
  return false;
}

bool Application::shutDown()
{
  bool clean = true;
  for (const ShutdownStep& step : getShutdownSteps()) {
    try {
      notify("end", step.name);
      step.run();
    } catch (const std::exception& e) {
      Dialog::showExceptionReport(e);
      clean = false;
    }
  }
  return releaseAll() && clean;
}

bool Application::releaseAll()
{
  // Every remaining release still runs after one failed; the boxes are shown at the end, when
  // no half-released service can be reached from a box any more.
  std::vector<std::runtime_error> failures;
  while (!created_.empty()) {
    const StartupStep* step = created_.back();
    created_.pop_back();
    if (!step->release) {
      continue;
    }
    try {
      notify("release", step->name);
      step->release();
    } catch (const std::exception& e) {
      Dialog::logExceptionReport(e);
      failures.emplace_back(e.what());
    }
  }
  try {
    for (const std::runtime_error& e : failures) {
      showLoggedExceptionBox(e);
    }
  } catch (const Dialog::BoxesClosed&) {
    // the program is ending at a session end; the failures are in the log
  }
  return failures.empty();
}

int Application::run()
{
  Platform::installRecoveryHandler();
  SessionEnd sessionEnd;
  sessionEnd.watchStartUp();
  try {
    startUp();
  } catch (const Dialog::BoxesClosed&) {
    return 0;
  } catch (const std::exception& e) {
    // Already logged and released: the box comes without any service behind it.
    try {
      showLoggedExceptionBox(e);
    } catch (const Dialog::BoxesClosed&) {
    }
    return 1;
  }
  sessionEnd.watch();
  const bool loopClean = runLoop();
  sessionEnd.stopWatching();
  const bool endClean = shutDown();
  if (System::isRestartFlag()) {
    restartProgram();
  }
  return loopClean && endClean ? 0 : 1;
}

} // namespace Startup
