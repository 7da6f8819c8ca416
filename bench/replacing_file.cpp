// Saves into a folder that holds 100,000 names of the temporaries' form for the same target: fresh
// files (a writer elsewhere might hold them), so a sweep removes none and finds them all again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "System/File.h"

namespace {

constexpr int kNames = 100000;

struct Folder {
  std::filesystem::path path;
  Folder()
  {
    std::string t = (std::filesystem::temp_directory_path() / "tavrin2-bench-XXXXXX").string();
    path = mkdtemp(t.data());
    for (int i = 0; i < kNames; ++i) {
      const std::string name = System::ReplacingFile::temporaryName("project.tvp2", 0x5eed000000000000ull + i);
      const int fd = ::open((path / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0)
        ::close(fd);
    }
  }
  ~Folder()
  {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const Folder& folder()
{
  static const Folder made;
  return made;
}

void BM_SaveBesideManyTemporaryNames(benchmark::State& state)
{
  const std::wstring target = (folder().path / "project.tvp2").wstring();
  for (auto _ : state) {
    System::ReplacingFile out(target);
    out.file().write("[project]\r\n", 11);
    out.commit();
  }
}
BENCHMARK(BM_SaveBesideManyTemporaryNames)->Unit(benchmark::kMillisecond);

} // namespace
