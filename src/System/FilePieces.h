#pragma once
// Writing several pieces of bytes to a file in one system call (writev).
#include <cstddef>
#include <cstdint>

#include "System/File.h"

namespace System {

struct FilePiece {
  const void* data;
  std::uint32_t size;
};

// The pieces one after another at the file's position, in as few system calls as the system
// takes them in (one, mostly); errors as File::write.
void writePieces(File& file, const FilePiece* pieces, std::size_t count);

} // namespace System
