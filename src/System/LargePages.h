#pragma once
#include <string>
#include <vector>

// The environment that makes the C library's allocator ask for transparent huge pages (what the
// program's restart and its launcher set). Uses the C library only, no other part of the system.
namespace System::Process {

// The environment of the restart: `environment` (null-terminated) with GLIBC_TUNABLES set to
// LargePageTunables of its value, in its place or added at the end; empty when there is to be no
// restart.
std::vector<std::string> LargePageEnvironment(char* const* environment, const std::string& pageMode);

// The GLIBC_TUNABLES value the restart sets, from the present one (null when unset) and the first
// line of /sys/kernel/mm/transparent_hugepage/enabled; empty when there is to be no restart.
std::string LargePageTunables(const char* tunables, const std::string& pageMode);

// The first line of /sys/kernel/mm/transparent_hugepage/enabled (empty when unreadable).
std::string TransparentHugePageMode();

// Runs `path` with `argv` and the environment LargePageEnvironment makes of `envp` (for this
// kernel's mode); where that is none, with `envp` as it is, or nothing at all when `onlyChanged`.
// Returns only when nothing ran (errno tells why when the run failed).
void ExecWithLargePages(const char* path, char** argv, char** envp, bool onlyChanged);

} // namespace System::Process
