#pragma once
#include <cstdint>
#include <string>

namespace System {

// One element of a folder listing.
struct FileEntry {
  std::wstring path;               // full path, or the bare name (see the listing)
  std::uint32_t size = 0;          // low 32 bits of the file size
  std::uint64_t lastWriteTime = 0; // 100-ns units since 1601-01-01, as file times are kept
};

} // namespace System
