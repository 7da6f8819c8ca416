#include "System/Process.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Setting/SettingService.h"
#include "System/Exception.h"

namespace System::Process {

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
    if (::setpriority(PRIO_PROCESS, tid, -value) != 0) {
      makeLastErrorException("setpriority", "System::Process::SetThreadPriority");
    }
  } catch (const std::exception&) {
    // ignored; the builder has logged it
  }
}

} // namespace System::Process
