// Reading a generated OBJ model of about 1 M triangles (a 708 x 708 grid with texture
// coordinates and one normal): lines per second of the model reader, beside a plain scan of the
// same file that only splits the lines and converts their numbers with std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Media/Model/ModelBuffer.h"
#include "Media/Model/ModelLoaderObj.h"
#include "System/File.h"

namespace {

// Generates one OBJ grid on first use and lets two benchmarks read the same file from disk: the
// model reader, and a bare scan that serves as its lower bound. Both report items as lines of that
// file, so their rates compare directly. The grid's folder is removed at program exit.
constexpr int kSide = 708; // (708 - 1)^2 x 2 = 999,698 triangles

struct Model {
  std::filesystem::path folder, path;
  // Counted while writing: 2 x 708^2 vertex and texture lines, 2 for the normal and the group, and
  // 999,698 faces make 2,002,228.
  std::int64_t lines = 0;
  Model()
  {
    std::string t = (std::filesystem::temp_directory_path() / "tavrin2-bench-XXXXXX").string();
    folder = mkdtemp(t.data());
    path = folder / "grid.obj";
    std::string text;
    text.reserve(80u << 20);
    char buffer[128];
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // snprintf returns the length without the terminator, so just the text is appended.
        text.append(buffer, std::size_t(std::snprintf(buffer, sizeof buffer, "v %.4f %.4f %.4f\n", x * 0.01, y * 0.01,
                                                      ((x * 7 + y * 13) % 100) * 0.001)));
        text.append(buffer, std::size_t(std::snprintf(buffer, sizeof buffer, "vt %.5f %.5f\n", double(x) / kSide,
                                                      double(y) / kSide)));
        lines += 2;
      }
    text += "vn 0 0 1\ng grid\n";
    lines += 2;
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        // OBJ indices start at 1, and a row holds kSide vertices. The first cell has a = 1, b = 2,
        // c = 709, d = 710 and gives the triangles 1, 2, 710 and 1, 710, 709. Each v has its own
        // vt, so one index serves for both.
        const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
        text.append(buffer, std::size_t(std::snprintf(buffer, sizeof buffer,
                                                      "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b,
                                                      b, d, d, a, a, d, d, c, c)));
        lines += 2;
      }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~Model()
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

const Model& model()
{
  // Built on the first call, which both benchmarks make before their loops, so generating the file
  // is not timed.
  static const Model m;
  return m;
}

void BM_ObjReader(benchmark::State& state)
{
  const Model& m = model();
  const std::wstring path = System::File::fromNativePath(m.path.string());
  std::size_t triangles = 0;
  for (auto _ : state) {
    auto buffer = Media::ModelLoaderObj().loadFromFile(path, false);
    // The vertices are counted as three per triangle, without sharing; at(0) throws if the reader
    // returned no part.
    triangles = buffer->parts.at(0).vertices.size() / 3;
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["triangles"] = double(triangles);
  state.SetItemsProcessed(state.iterations() * m.lines);
}
BENCHMARK(BM_ObjReader)->Unit(benchmark::kMillisecond)->MinTime(3);

// The floor: the file read, its lines split and every number converted, nothing kept.
void BM_FromCharsLineScan(benchmark::State& state)
{
  const Model& m = model();
  const std::wstring path = System::File::fromNativePath(m.path.string());
  for (auto _ : state) {
    std::string bytes;
    System::File::readBytes(path, bytes);
    double sum = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      const char* feed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
      // A last line without a newline ends at the end of the data.
      const char* next = feed ? feed : end;
      while (p < next) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
          float v = 0;
          // Conversion stops at the first character that is not part of the number, so "12/12/1"
          // yields three numbers, the slashes being skipped below.
          const auto r = std::from_chars(p, next, v);
          sum += v;
          // When nothing converts, as with a lone '-', r.ptr stays at p; stepping one character on
          // keeps the loop from hanging.
          p = r.ptr > p ? r.ptr : p + 1;
        } else {
          ++p;
        }
      }
      p = next + 1;
    }
    // Using the sum keeps the compiler from dropping the conversions.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * m.lines);
}
BENCHMARK(BM_FromCharsLineScan)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
