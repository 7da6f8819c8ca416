#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "System/Process.h"

// The restart asks for huge pages only where the kernel gives them on request, and never twice; it
// keeps the heap's blocks and pages, except where the user set how.
TEST(Process, LargePageTunablesOnlyWhereTheKernelGivesThemOnRequest)
{
  const std::string madvise = "always [madvise] never";
  const std::string heap = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864:"
                           "glibc.malloc.top_pad=67108864:glibc.malloc.arena_max=4";
  struct Case {
    const char* tunables;
    std::string mode;
    std::string expected;
  } cases[] = {
      {nullptr, madvise, "glibc.malloc.hugetlb=1:" + heap},
      {"", madvise, "glibc.malloc.hugetlb=1:" + heap},
      {"glibc.malloc.arena_max=2", madvise,
       "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:"
       "glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=67108864"},
      // the user's own heap settings stay
      {"glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=65536", madvise,
       "glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=65536:glibc.malloc.hugetlb=1:"
       "glibc.malloc.trim_threshold=67108864:glibc.malloc.arena_max=4"},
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

// The restart's environment is the program's own with GLIBC_TUNABLES set in its place (or added
// last); a variable whose name only begins the same is not taken for it.
TEST(Process, LargePageEnvironmentKeepsEveryOtherVariableInItsPlace)
{
  const std::string madvise = "always [madvise] never";
  const std::string base = "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:"
                           "glibc.malloc.trim_threshold=67108864:glibc.malloc.top_pad=67108864";
  const std::string set = "GLIBC_TUNABLES=" + base + ":glibc.malloc.arena_max=4";
  struct Case {
    std::vector<std::string> environment;
    std::string mode;
    std::vector<std::string> expected;
  } cases[] = {
      {{"HOME=/h", "PATH=/bin"}, madvise, {"HOME=/h", "PATH=/bin", set}},
      {{}, madvise, {set}},
      {{"A=1", "GLIBC_TUNABLES=", "B=2"}, madvise, {"A=1", set, "B=2"}},
      {{"GLIBC_TUNABLES_OLD=glibc.malloc.hugetlb=0", "B=2"},
       madvise,
       {"GLIBC_TUNABLES_OLD=glibc.malloc.hugetlb=0", "B=2", set}},
      {{"A=1", "GLIBC_TUNABLES=glibc.malloc.arena_max=2"},
       madvise,
       {"A=1", "GLIBC_TUNABLES=glibc.malloc.arena_max=2:" + base}},
      {{"A=1", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, madvise, {}}, // the user's choice
      {{"A=1"}, "[always] madvise never", {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> pointers;
    for (const std::string& e : c.environment) {
      pointers.push_back(const_cast<char*>(e.c_str()));
    }
    pointers.push_back(nullptr);
    EXPECT_EQ(System::Process::LargePageEnvironment(pointers.data(), c.mode), c.expected)
        << (c.environment.empty() ? "(empty)" : c.environment.back());
  }
  EXPECT_TRUE(System::Process::LargePageEnvironment(nullptr, "[always] madvise never").empty());
}

namespace {
// The program's output and exit status, its standard error in the output.
std::pair<std::string, int> run(const std::string& command)
{
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return {out, -1};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p))
    out += buffer;
  const int status = ::pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
} // namespace

// The launcher starts the program beside it with its arguments, its name and the rest of the
// environment as they were, the allocator's huge pages set where the kernel gives them on request;
// without the program it says so and fails.
TEST(Process, TheLauncherStartsTheProgramBesideItWithTheAllocatorSet)
{
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::filesystem::path launcher =
      std::filesystem::path(std::string(self, std::size_t(n))).parent_path() / "launch_probe";
  ASSERT_TRUE(std::filesystem::exists(launcher.string() + ".bin"));
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string expected = System::Process::LargePageTunables(tunables, System::Process::TransparentHugePageMode());
  const auto [out, status] = run("TAVRIN2_PROBE=kept " + launcher.string() + " 'a b' c");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "arg " + launcher.string() + "\narg a b\narg c\ntunables " +
                     (expected.empty() ? (tunables ? tunables : "-") : expected) + "\nprobe kept\n");

  const std::filesystem::path alone =
      std::filesystem::temp_directory_path() / ("tavrin2-launch-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(alone);
  std::filesystem::copy_file(launcher, alone / "launch_probe", std::filesystem::copy_options::overwrite_existing);
  const auto [missing, failed] = run((alone / "launch_probe").string());
  EXPECT_EQ(failed, 127);
  EXPECT_NE(missing.find("cannot start " + (alone / "launch_probe.bin").string()), std::string::npos) << missing;
  std::filesystem::remove_all(alone);
}
