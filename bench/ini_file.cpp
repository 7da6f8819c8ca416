// Parsing and writing an ini-form file of 20,000 lines (a large project file's size).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "System/IniFile.h"
#include "System/Text.h"

namespace {

// Compares four ways of handling the same amount of ini text: parsing it from memory, loading it
// from disk, saving a parsed file, and writing entry by entry through a stream. Each generated
// section is one header and 19 keys, so 1,000 sections come to exactly 20,000 lines. The first
// three benchmarks start from this text, while the last makes its own entries. Those that touch
// the disk share one temporary folder.
std::string makeText()
{
  std::string text;
  int line = 0;
  for (int s = 0; line < 20000; ++s) {
    text += "[object." + std::to_string(s) + "]\r\n";
    ++line;
    for (int k = 0; k < 19 && line < 20000; ++k, ++line) {
      text += "key" + std::to_string(k) + "=" + std::to_string(s * 31 + k) + ",0.125,\xE5\x8B\x95\xE7\x94\xBB\r\n";
    }
  }
  return text;
}

// A private folder removed when the program ends.
struct TempFolder {
  std::filesystem::path path;
  TempFolder()
  {
    std::string t = (std::filesystem::temp_directory_path() / "tavrin2-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the writable buffer of t.
    path = mkdtemp(t.data());
  }
  ~TempFolder()
  {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path tempFolder()
{
  // Made on the first call and destroyed at program exit, so every caller gets the same folder.
  static const TempFolder dir;
  return dir.path;
}

void BM_IniParseMemory(benchmark::State& state)
{
  const std::string text = makeText();
  for (auto _ : state) {
    System::IniFile ini;
    ini.loadMemory(text);
    benchmark::DoNotOptimize(ini.getSections().size());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IniParseMemory)->Unit(benchmark::kMillisecond);

void BM_IniLoadFile(benchmark::State& state)
{
  const auto path = tempFolder() / "load.ini";
  {
    // The input is written by save() before the clock starts, and the scope ends this object
    // before the loop.
    System::IniFile ini;
    ini.loadMemory(makeText());
    ini.save(System::utf8ToWide(path.string()));
  }
  const std::wstring wpath = System::utf8ToWide(path.string());
  for (auto _ : state) {
    System::IniFile ini;
    ini.loadFile(wpath);
    benchmark::DoNotOptimize(ini.getSections().size());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_IniLoadFile)->Unit(benchmark::kMillisecond);

void BM_IniSaveFile(benchmark::State& state)
{
  System::IniFile ini;
  ini.loadMemory(makeText());
  const std::wstring wpath = System::utf8ToWide((tempFolder() / "save.ini").string());
  for (auto _ : state) {
    ini.save(wpath);
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_IniSaveFile)->Unit(benchmark::kMillisecond);

void BM_IniWriterStream(benchmark::State& state)
{
  const std::wstring wpath = System::utf8ToWide((tempFolder() / "stream.ini").string());
  for (auto _ : state) {
    System::IniFile::Save out(wpath);
    // 1,000 sections of one header and 19 values make the 20,000 items reported below.
    // Constructing and closing the writer are timed as well.
    for (int s = 0; s < 1000; ++s) {
      out.writeSection("object." + std::to_string(s));
      for (int k = 0; k < 19; ++k) {
        out.writeValue("key" + std::to_string(k), std::wstring(L"0.125,\u52D5\u753B"));
      }
    }
    out.close();
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_IniWriterStream)->Unit(benchmark::kMillisecond);

} // namespace
