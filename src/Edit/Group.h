#pragma once
// A set of objects that the timeline selects and moves together. Objects own their group
// through a shared pointer; the group only lists them. An object leaves its group when it is
// destroyed, so the set never holds the address of a dead object.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace Edit {

class Object;

class Group {
public:
  // 64-bit FNV-1a over the eight bytes of the address.
  struct PointerHash {
    size_t operator()(const Object* object) const noexcept
    {
      uint64_t bits = 0;
      std::memcpy(&bits, &object, sizeof(object) < sizeof(bits) ? sizeof(object) : sizeof(bits));
      uint64_t h = 0xcbf29ce484222325ull;
      for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
      }
      return static_cast<size_t>(h);
    }
  };

  std::unordered_set<Object*, PointerHash> members;
};

} // namespace Edit
