/*
 * Manages one heap block in two forms. allocMemory() takes aligned memory that data itself owns,
 * while allocZeroedMemory() takes a larger calloc block, kept in block_, and points data at the
 * first aligned address inside it. drop() frees either form, and the destructor, move assignment
 * and both allocators go through it.
 */
#include "System/AlignedBuffer.h"

#include <cstdlib>
#include <utility>

#include "System/Exception.h"

namespace System {

AlignedBuffer::~AlignedBuffer() { drop(); }

void AlignedBuffer::drop()
{
  std::free(block_ ? block_ : data);
  block_ = nullptr;
  data = nullptr;
  capacity = 0;
  size = 0;
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), capacity(std::exchange(other.capacity, 0)),
      size(std::exchange(other.size, 0)), block_(std::exchange(other.block_, nullptr))
{}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
  if (this != &other) {
    drop();
    data = std::exchange(other.data, nullptr);
    capacity = std::exchange(other.capacity, 0);
    size = std::exchange(other.size, 0);
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

void AlignedBuffer::allocMemory(std::uint32_t newSize)
{
  if (capacity < newSize) {
    drop();
    void* p = nullptr;
    // Rounds up to whole 32-byte units, 33 to 64 for example; a 64-bit size_t keeps sizes near 4
    // GiB from wrapping.
    const size_t rounded = (static_cast<size_t>(newSize) + 31) / 32 * 32;
    if (posix_memalign(&p, 32, rounded) != 0 || !p) {
      throw makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);
    }
    data = static_cast<std::uint8_t*>(p);
    capacity = newSize;
  }
  size = newSize;
}

void AlignedBuffer::allocZeroedMemory(std::uint32_t newSize)
{
  drop();
  // calloc leaves a block of fresh pages as it is (they read as zero) instead of clearing it.
  const size_t rounded = (static_cast<size_t>(newSize) + 31) / 32 * 32;
  void* p = std::calloc(rounded + 32, 1);
  if (!p) {
    throw makeErrorCodeException("System::AlignedBuffer::allocZeroedMemory", 14);
  }
  block_ = p;
  // An address ending in 0x10 moves up 16 bytes to the next multiple of 32; the shift is at most
  // 31, which the 32 spare bytes cover.
  data = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(p) + 31) & ~std::uintptr_t(31));
  capacity = newSize;
  size = newSize;
}

} // namespace System
