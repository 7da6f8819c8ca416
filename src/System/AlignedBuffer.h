#pragma once
#include <cstdint>

namespace System {

// Grow-only memory aligned to 32 bytes. allocMemory reallocates only when the size exceeds the
// capacity (the old contents are dropped, not copied) and then sets the size.
class AlignedBuffer {
public:
  AlignedBuffer() = default;
  ~AlignedBuffer();
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  // Moving hands the memory over; the source is left empty.
  AlignedBuffer(AlignedBuffer&& other) noexcept;
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;

  // Failure throws the out-of-memory text (code 14); the buffer is then empty with capacity 0.
  void allocMemory(std::uint32_t size);
  // The same over new memory that reads as zero: a large block is pages the system maps only
  // when they are first written, so what a writer never touches costs nothing.
  void allocZeroedMemory(std::uint32_t size);

  std::uint8_t* data = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t size = 0;

private:
  void drop();
  void* block_ = nullptr; // what allocZeroedMemory took, which data points into; else data itself
};

} // namespace System
