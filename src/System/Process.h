#pragma once
#include "System/LargePages.h"

// Thread priorities from "system.conf" [Config]; the process's memory set-up.
namespace System::Process {

// Where the kernel gives transparent huge pages only on request, restarts the program (same
// arguments and environment) with the C library's allocator asking for them: the driver fills
// every new texture's memory, and 2 MB pages make those first writes fault 512 times less often.
// Blocks below 32 MB then come from the heaps (which ask for huge pages), and the heaps grow in
// large steps and keep what is freed. Does nothing when the allocator is already set
// (GLIBC_TUNABLES names glibc.malloc.hugetlb), when the kernel gives huge pages always or never,
// or when the restart fails. Names the process after argv[0] first (the restart runs
// /proc/self/exe). Runs from the program's pre-initialisation (TAVRIN2_LARGE_PAGES), before any
// shared library's constructor and any thread: it reads and passes the environment it is given.
void UseLargePages(int argc, char** argv, char** envp);

// In a program's main file: the restart above, made before the constructors of the libraries and
// of the program run (the first process then spends nothing on them).
#define TAVRIN2_LARGE_PAGES                                                                                            \
  [[gnu::used, gnu::section(".preinit_array")]] static void (*tavrin2LargePages)(int, char**, char**) =                \
      &System::Process::UseLargePages;

// Reads the key (default 0); when not 0 it sets the calling thread's priority relative to the
// process's: positive values raise it, as the configured numbers always meant (nice = the nice
// the process was started with - value, within -20 to 19). Any failure, a refused priority
// included, is logged and ignored.
void SetThreadPriority(const char* key);

} // namespace System::Process
