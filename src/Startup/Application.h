#pragma once
// The whole life of the program on the UI thread: start-up in the order of the start-up table,
// the message loop, the crash path, the end in reverse order, and the restart.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Startup/StartupTable.h"

namespace Startup {

class Application {
public:
  explicit Application(std::vector<std::wstring> arguments);
  ~Application(); // releases whatever is still held
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Start-up, loop, end. The exit code is 0 after a clean run and 1 when start-up failed, an
  // exception escaped the message loop or a release failed.
  int run();

  // Runs the start-up table. On a failure the steps made so far are released in reverse order
  // and the exception is passed on.
  void startUp();
  // The message loop; an exception out of it takes the crash path. False after a crash.
  bool runLoop();
  // The end steps, then every step released in reverse order. False when something failed
  // (each failure has been shown in the exception box).
  bool shutDown();

  size_t getCreatedCount() const { return created_.size(); }

  // Tests: sees every step before it runs ("create", "release" or "end" and the step's name); an
  // exception thrown by the observer at "create" is a failure of that step.
  using Observer = std::function<void(const std::string& phase, const std::string& step)>;
  static void setObserver(Observer observer);
  // Tests: the message loop to run in place of the window service's.
  static void setMessageLoop(std::function<void()> loop);

private:
  bool releaseAll();

  StartupContext context_;
  std::vector<const StartupStep*> created_;
};

} // namespace Startup
