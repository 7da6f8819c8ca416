// The short run of a harness without a fuzzing engine: every seed of the corpus folders, then a
// fixed number of mutations of them made by a seeded generator, so that a run is the same on
// every machine. A broken invariant or a fault ends the process as it would under the engine.
//   fuzz_<parser> [--runs N] [--seed S] [--max-len L] [--save FILE] FOLDER_OR_FILE...
// --save writes each mutated input to FILE before it runs: after a fault it holds the input.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// splitmix64: small, fast and the same everywhere.
struct Random {
  uint64_t state;
  uint64_t next()
  {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }
};

Bytes readBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that sit at the edges of what headers and counters hold.
constexpr uint32_t kInteresting[] = {0,     1,          2,          3,          7,          8,         15,    16,
                                     31,    32,         63,         64,         127,        128,       255,   256,
                                     511,   512,        1000,       1024,       4096,       32767,     32768, 65535,
                                     65536, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
const char* const kNumbers[] = {"0",          "-1",          "1",           "63",  "64", "65535", "2147483647",
                                "2147483648", "-2147483648", "99999999999", "1e9", "",   "x"};

void mutateOnce(Bytes& b, const std::vector<Bytes>& seeds, Random& r, size_t maxLen)
{
  switch (r.below(9)) {
  case 0: // flip a bit
    if (!b.empty())
      b[r.below(b.size())] ^= uint8_t(1u << r.below(8));
    break;
  case 1: // a random byte
    if (!b.empty())
      b[r.below(b.size())] = uint8_t(r.next());
    break;
  case 2: { // an edge value as 1, 2 or 4 little-endian bytes
    if (b.empty())
      break;
    const uint32_t v = kInteresting[r.below(std::size(kInteresting))];
    const size_t width = size_t(1) << r.below(3);
    const size_t at = r.below(b.size());
    for (size_t k = 0; k < width && at + k < b.size(); ++k)
      b[at + k] = uint8_t(v >> (8 * k));
    break;
  }
  case 3: { // insert a few bytes
    const size_t at = r.below(b.size() + 1);
    const size_t n = 1 + r.below(16);
    Bytes extra(n);
    for (auto& c : extra)
      c = uint8_t(r.next());
    b.insert(b.begin() + long(at), extra.begin(), extra.end());
    break;
  }
  case 4: { // erase a range
    if (b.empty())
      break;
    const size_t at = r.below(b.size());
    const size_t n = 1 + r.below(std::min<size_t>(b.size() - at, 64));
    b.erase(b.begin() + long(at), b.begin() + long(at + n));
    break;
  }
  case 5: { // repeat a range
    if (b.empty())
      break;
    const size_t at = r.below(b.size());
    const size_t n = 1 + r.below(std::min<size_t>(b.size() - at, 256));
    const Bytes piece(b.begin() + long(at), b.begin() + long(at + n));
    b.insert(b.begin() + long(r.below(b.size() + 1)), piece.begin(), piece.end());
    break;
  }
  case 6: { // a piece of another seed
    const Bytes& other = seeds[r.below(seeds.size())];
    if (other.empty())
      break;
    const size_t from = r.below(other.size());
    const size_t n = 1 + r.below(std::min<size_t>(other.size() - from, 256));
    const size_t at = r.below(b.size() + 1);
    b.insert(b.begin() + long(at), other.begin() + long(from), other.begin() + long(from + n));
    break;
  }
  case 7: // cut the end
    if (!b.empty())
      b.resize(r.below(b.size()));
    break;
  case 8: { // a decimal number of a text form replaced by an edge one
    if (b.empty())
      break;
    size_t at = r.below(b.size());
    while (at < b.size() && !(b[at] >= '0' && b[at] <= '9'))
      ++at;
    if (at == b.size())
      break;
    size_t end = at;
    while (end < b.size() && b[end] >= '0' && b[end] <= '9')
      ++end;
    const char* number = kNumbers[r.below(std::size(kNumbers))];
    b.erase(b.begin() + long(at), b.begin() + long(end));
    b.insert(b.begin() + long(at), number, number + std::strlen(number));
    break;
  }
  }
  if (b.size() > maxLen)
    b.resize(maxLen);
}

int run(const Bytes& b) { return LLVMFuzzerTestOneInput(b.empty() ? nullptr : b.data(), b.size()); }

} // namespace

int main(int argc, char** argv)
{
  long runs = 1000;
  uint64_t seed = 1;
  size_t maxLen = 1 << 16;
  fs::path save;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::atol(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--max-len" && i + 1 < argc)
      maxLen = size_t(std::atol(argv[++i]));
    else if (a == "--save" && i + 1 < argc)
      save = argv[++i];
    else
      inputs.emplace_back(a);
  }
  std::vector<fs::path> files;
  for (const fs::path& p : inputs) {
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file())
          files.push_back(e.path());
    } else if (fs::is_regular_file(p)) {
      files.push_back(p);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", p.c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "the corpus is empty\n");
    return 2;
  }
  std::vector<Bytes> seeds;
  for (const fs::path& f : files)
    seeds.push_back(readBytes(f));

  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::fprintf(stderr, "seed %s\n", files[i].filename().c_str());
    run(seeds[i]);
  }
  Random random{seed};
  for (long n = 0; n < runs; ++n) {
    Bytes b = seeds[random.below(seeds.size())];
    const size_t steps = 1 + random.below(4);
    for (size_t k = 0; k < steps; ++k)
      mutateOnce(b, seeds, random, maxLen);
    if (!save.empty()) {
      std::ofstream out(save, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    run(b);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%zu seeds and %ld mutations in %.2f s\n", seeds.size(), runs, seconds);
  std::fflush(stderr);
  // The services and the application live to the end: leave without tearing them down.
  std::exit(0);
}
