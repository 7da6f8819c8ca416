// The launcher of a program: starts the program beside it (its own file name with ".bin") with
// the C library's allocator asking for transparent huge pages where the kernel gives them only on
// request, so that the program needs no restart of its own (which maps and relocates every
// library twice). Links the C library alone; the arguments, the rest of the environment and the
// name the process is shown by (argv[0]) go to the program unchanged.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "System/LargePages.h"

int main(int, char** argv, char** envp)
{
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "%s: cannot find the program: %s\n", argv[0], std::strerror(errno));
    return 127;
  }
  const std::string program = std::string(self, std::size_t(n)) + ".bin";
  System::Process::ExecWithLargePages(program.c_str(), argv, envp, false);
  std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], program.c_str(), std::strerror(errno));
  return 127;
}
