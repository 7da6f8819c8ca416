#include "System/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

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

std::vector<std::string> LargePageEnvironment(char* const* environment, const std::string& pageMode)
{
  static constexpr char kName[] = "GLIBC_TUNABLES=";
  static constexpr std::size_t kNameLength = sizeof kName - 1;
  std::vector<std::string> entries;
  std::size_t at = std::string::npos;
  for (char* const* e = environment; e && *e; ++e) {
    if (at == std::string::npos && std::strncmp(*e, kName, kNameLength) == 0) {
      at = entries.size();
    }
    entries.emplace_back(*e);
  }
  const std::string value =
      LargePageTunables(at == std::string::npos ? nullptr : entries[at].c_str() + kNameLength, pageMode);
  if (value.empty()) {
    return {};
  }
  if (at == std::string::npos) {
    entries.emplace_back(kName + value);
  } else {
    entries[at] = kName + value;
  }
  return entries;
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
  // Read without the stream library, whose constructors have not run yet.
  std::string line;
  const int mode = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (mode >= 0) {
    char buffer[256];
    const ssize_t n = ::read(mode, buffer, sizeof buffer);
    ::close(mode);
    line.assign(buffer, n > 0 ? std::size_t(n) : 0);
    line.resize(std::min(line.find('\n'), line.size()));
  }
  const std::vector<std::string> environment = LargePageEnvironment(envp, line);
  if (environment.empty()) {
    return;
  }
  std::vector<char*> pointers;
  for (const std::string& entry : environment) {
    pointers.push_back(const_cast<char*>(entry.c_str()));
  }
  pointers.push_back(nullptr);
  ::execve("/proc/self/exe", argv, pointers.data());
  // Not restarted: go on as before (the environment was not changed).
}

} // namespace System::Process
