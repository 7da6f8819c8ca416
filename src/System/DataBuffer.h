#pragma once
#include <cstdint>

namespace System {

// Grow-only heap memory; as AlignedBuffer without the alignment.
class DataBuffer {
public:
  DataBuffer() = default;
  ~DataBuffer();
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;

  void allocMemory(std::uint32_t size);

  std::uint32_t size = 0;
  std::uint32_t capacity = 0;
  std::uint8_t* data = nullptr;
};

} // namespace System
