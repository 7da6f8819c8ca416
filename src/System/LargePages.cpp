#include "System/LargePages.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace System::Process {

std::string TransparentHugePageMode()
{
  // Read without the stream library: the restart runs before its constructors.
  std::string line;
  const int mode = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (mode >= 0) {
    char buffer[256];
    const ssize_t n = ::read(mode, buffer, sizeof buffer);
    ::close(mode);
    line.assign(buffer, n > 0 ? std::size_t(n) : 0);
    line.resize(std::min(line.find('\n'), line.size()));
  }
  return line;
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
  // the machine is virtual. Threads share four heaps: each heap of its own cost a thread at least
  // one fresh 2 MB page, and the program starts a few dozen threads that allocate little.
  static constexpr const char* kHeap[] = {"glibc.malloc.mmap_threshold=33554432",
                                          "glibc.malloc.trim_threshold=67108864", "glibc.malloc.top_pad=67108864",
                                          "glibc.malloc.arena_max=4"};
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

void ExecWithLargePages(const char* path, char** argv, char** envp, bool onlyChanged)
{
  const std::vector<std::string> environment = LargePageEnvironment(envp, TransparentHugePageMode());
  if (environment.empty() && onlyChanged) {
    return;
  }
  std::vector<char*> pointers;
  for (const std::string& entry : environment) {
    pointers.push_back(const_cast<char*>(entry.c_str()));
  }
  pointers.push_back(nullptr);
  ::execve(path, argv, environment.empty() ? envp : pointers.data());
}

} // namespace System::Process
