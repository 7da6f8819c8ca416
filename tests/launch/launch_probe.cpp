// Started through the launcher in the launcher's test: prints what it was handed, a line each.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  for (int i = 0; i < argc; ++i)
    std::printf("arg %s\n", argv[i]);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const char* probe = std::getenv("TAVRIN2_PROBE");
  std::printf("tunables %s\nprobe %s\n", tunables ? tunables : "-", probe ? probe : "-");
  return 0;
}
