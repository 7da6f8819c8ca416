/*
 * Grows a malloc block by freeing the old one first, so the contents are lost and both blocks
 * never exist at once.
 */
#include "System/DataBuffer.h"

#include <cstdlib>

#include "System/Exception.h"

namespace System {

DataBuffer::~DataBuffer() { std::free(data); }

void DataBuffer::allocMemory(std::uint32_t newSize)
{
  if (capacity < newSize) {
    std::free(data);
    // Cleared before malloc, so that a throw leaves an empty buffer and the destructor does not
    // free twice.
    data = nullptr;
    capacity = 0;
    size = 0;
    void* p = std::malloc(newSize);
    if (!p) {
      throw makeErrorCodeException("System::DataBuffer::allocMemory", 14);
    }
    data = static_cast<std::uint8_t*>(p);
    capacity = newSize;
  }
  size = newSize;
}

} // namespace System
