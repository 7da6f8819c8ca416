#include <gtest/gtest.h>

#include "System/Process.h"

// The restart asks for huge pages only where the kernel gives them on request, and never twice; it
// keeps the heap's blocks and pages, except where the user set how.
TEST(Process, LargePageTunablesOnlyWhereTheKernelGivesThemOnRequest)
{
  const std::string madvise = "always [madvise] never";
  const std::string heap =
      "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=67108864";
  struct Case {
    const char* tunables;
    std::string mode;
    std::string expected;
  } cases[] = {
      {nullptr, madvise, "glibc.malloc.hugetlb=1:" + heap},
      {"", madvise, "glibc.malloc.hugetlb=1:" + heap},
      {"glibc.malloc.arena_max=2", madvise, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:" + heap},
      // the user's own heap settings stay
      {"glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=65536", madvise,
       "glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=65536:glibc.malloc.hugetlb=1:"
       "glibc.malloc.trim_threshold=67108864"},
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
