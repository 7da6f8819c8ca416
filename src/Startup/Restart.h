#pragma once
// The restart after plug-ins or scripts were installed: the program's own executable is started
// again with the single argument "-restart", whose edit service then opens the restart project.
#include <string>

namespace Startup {

// Starts the executable (default: the running one) with "-restart" and checks that it started.
// When it cannot be started, the restart project is kept as the recovery project, so that the
// next start offers it, and the user is told; returns false.
bool restartProgram(const std::wstring& executable = std::wstring());

} // namespace Startup
