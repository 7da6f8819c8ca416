#include "System/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Setting/SettingService.h"
#include "System/Exception.h"

namespace System::Process {

namespace {
// The nice the process was started with (read before any thread's priority is set), which the
// configured priorities are relative to.
int startNice()
{
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? nice : 0;
}
const int processNice = startNice();
} // namespace

void SetThreadPriority(const char* key)
{
  try {
    Setting::SettingService* settings = Setting::SettingService::Get();
    if (!settings) {
      return;
    }
    const int value = settings->system.getConfigInt(key, 0);
    if (value == 0) {
      return;
    }
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, tid, std::clamp(processNice - value, -20, 19)) != 0) {
      makeLastErrorException("setpriority", "System::Process::SetThreadPriority");
    }
  } catch (const std::exception&) {
    // ignored; the builder has logged it
  }
}

void UseLargePages(int, char** argv, char** envp)
{
  if (!argv || !argv[0]) {
    return;
  }
  // The restart runs /proc/self/exe, whose name the system would show for the process and the
  // threads it starts: they keep the program's name instead.
  const char* slash = std::strrchr(argv[0], '/');
  const std::string name = std::string(slash ? slash + 1 : argv[0]).substr(0, 15);
  if (!name.empty()) {
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
  }
  ExecWithLargePages("/proc/self/exe", argv, envp, true);
  // Not restarted: go on as before (the environment was not changed).
}

} // namespace System::Process
