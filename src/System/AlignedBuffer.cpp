#include "System/AlignedBuffer.h"

#include <cstdlib>
#include <utility>

#include "System/Exception.h"

namespace System {

AlignedBuffer::~AlignedBuffer() { std::free(data); }

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), capacity(std::exchange(other.capacity, 0)),
      size(std::exchange(other.size, 0))
{}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
  if (this != &other) {
    std::free(data);
    data = std::exchange(other.data, nullptr);
    capacity = std::exchange(other.capacity, 0);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

void AlignedBuffer::allocMemory(std::uint32_t newSize)
{
  if (capacity < newSize) {
    std::free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
    void* p = nullptr;
    const size_t rounded = (static_cast<size_t>(newSize) + 31) / 32 * 32;
    if (posix_memalign(&p, 32, rounded) != 0 || !p) {
      throw makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);
    }
    data = static_cast<std::uint8_t*>(p);
    capacity = newSize;
  }
  size = newSize;
}

} // namespace System
