#pragma once
#include <string>

// Thread priorities from "system.conf" [Config]; the process's memory set-up.
namespace System::Process {

// Called first in main, before any thread starts. Where the kernel gives transparent huge pages
// only on request, restarts the program (same arguments and environment) with the C library's
// allocator asking for them: the driver fills every new texture's memory, and 2 MB pages make
// those first writes fault 512 times less often. Blocks below 32 MB then come from the heaps
// (which ask for huge pages), and the heaps grow in large steps and keep what is freed. Does
// nothing when the allocator is already set (GLIBC_TUNABLES names glibc.malloc.hugetlb), when the
// kernel gives huge pages always or never, or when the restart fails.
void UseLargePages(char** argv);

// The GLIBC_TUNABLES value the restart sets, from the present one (null when unset) and the first
// line of /sys/kernel/mm/transparent_hugepage/enabled; empty when there is to be no restart.
std::string LargePageTunables(const char* tunables, const std::string& pageMode);

// Reads the key (default 0); when not 0 it becomes the calling thread's priority. Positive values
// raise it, as the configured numbers always meant (nice = -value). Any failure, a refused
// priority included, is logged and ignored.
void SetThreadPriority(const char* key);

} // namespace System::Process
