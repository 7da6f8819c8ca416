#include <gtest/gtest.h>

#include "System/Process.h"

// The restart asks for huge pages only where the kernel gives them on request, and never twice.
TEST(Process, LargePageTunablesOnlyWhereTheKernelGivesThemOnRequest)
{
  const std::string madvise = "always [madvise] never";
  struct Case {
    const char* tunables;
    std::string mode;
    std::string expected;
  } cases[] = {
      {nullptr, madvise, "glibc.malloc.hugetlb=1"},
      {"", madvise, "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", madvise, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", madvise, ""}, // restarted already
      {"glibc.malloc.hugetlb=0", madvise, ""}, // the user's own choice
      {nullptr, "[always] madvise never", ""},
      {nullptr, "always madvise [never]", ""},
      {nullptr, "", ""}, // no such file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(System::Process::LargePageTunables(c.tunables, c.mode), c.expected)
        << (c.tunables ? c.tunables : "(unset)") << " / " << c.mode;
  }
}
