#pragma once
// The order in which the program brings up its services and panels, and the steps of its end.
// Every service, panel and start-up step has its place in the one table of StartupTable.cpp;
// the start-up runs it top to bottom and releases in exactly the reverse order, also when a step
// fails part-way.
#include <string>
#include <vector>

namespace Startup {

struct StartupContext {
  std::vector<std::wstring> arguments; // the command line, the program first
};

struct StartupStep {
  const char* name;
  void (*create)(const StartupContext& context); // acquires one holder (or does one step)
  void (*release)();                             // null for steps that hold nothing
};

// Start-up, in order.
const std::vector<StartupStep>& getStartupSteps();

// The end before anything is released, in order (exit listeners, stopping the render threads).
struct ShutdownStep {
  const char* name;
  void (*run)();
};
const std::vector<ShutdownStep>& getShutdownSteps();

} // namespace Startup
