#include "System/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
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

std::string LargePageTunables(const char* tunables, const std::string& pageMode)
{
  static constexpr const char* kTunable = "glibc.malloc.hugetlb";
  if ((tunables && std::strstr(tunables, kTunable)) || pageMode.find("[madvise]") == std::string::npos) {
    return {};
  }
  // Blocks up to 32 MB (a frame's texture) come from the heaps, which ask for huge pages, instead of
  // mappings of their own, which do not below 2 MB and are unmapped when freed; the heaps grow by
  // 64 MB at once and keep up to 64 MB freed: every fresh page is a fault, a costly one where
  // the machine is virtual.
  static constexpr const char* kHeap[] = {"glibc.malloc.mmap_threshold=33554432",
                                          "glibc.malloc.trim_threshold=67108864", "glibc.malloc.top_pad=67108864"};
  std::string value = tunables ? tunables : "";
  const auto add = [&value](const std::string& setting) { value += (value.empty() ? "" : ":") + setting; };
  add(std::string(kTunable) + "=1");
  for (const std::string setting : kHeap) {
    // A tunable the user set stays as set.
    if (!(tunables && std::strstr(tunables, setting.substr(0, setting.find('=') + 1).c_str()))) {
      add(setting);
    }
  }
  return value;
}

void UseLargePages(char** argv)
{
  if (!argv || !argv[0]) {
    return;
  }
  // The restart runs /proc/self/exe, whose name the system would show for the process and the
  // threads it starts: they keep the program's name instead.
  const std::string name = std::filesystem::path(argv[0]).filename().string().substr(0, 15);
  if (!name.empty()) {
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
  }
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(mode, line);
  const std::string value = LargePageTunables(tunables, line);
  if (value.empty()) {
    return;
  }
  const std::string previous = tunables ? tunables : "";
  if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) {
    return;
  }
  ::execv("/proc/self/exe", argv);
  // Not restarted: go on as before.
  if (tunables) {
    ::setenv("GLIBC_TUNABLES", previous.c_str(), 1);
  } else {
    ::unsetenv("GLIBC_TUNABLES");
  }
}

} // namespace System::Process
