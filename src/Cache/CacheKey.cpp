/*
 * Hashes cache keys with integer arithmetic alone and converts between scene ids and the starred
 * names that stand for scenes in a key.
 */
#include "Cache/CacheKey.h"

namespace Cache {

namespace {
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t fnvByte(std::uint64_t h, std::uint8_t b) { return (h ^ b) * kPrime; }
} // namespace

std::size_t hashCacheKey(const CacheKey& key)
{
  std::uint64_t index = kOffset;
  // Going through int64 sign-extends the index: -1 feeds eight 0xFF bytes into the hash, not four
  // of them followed by zeros.
  const auto widened = std::uint64_t(std::int64_t(key.index));
  for (int i = 0; i < 8; ++i) {
    index = fnvByte(index, std::uint8_t(widened >> (8 * i)));
  }
  // The name as UTF-16 code units in memory order, low byte first (wide text here is UTF-32).
  std::uint64_t name = kOffset;
  auto unit = [&](std::uint16_t u) {
    name = fnvByte(name, std::uint8_t(u & 0xFF));
    name = fnvByte(name, std::uint8_t(u >> 8));
  };
  for (const wchar_t c : key.name) {
    const auto code = std::uint32_t(c);
    if (code >= 0x10000) {
      // Surrogate pair: for 0x1F600 the offset is 0xF600, which gives 0xD83D here and 0xDE00
      // below.
      unit(std::uint16_t(0xD800 + ((code - 0x10000) >> 10)));
      unit(std::uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      unit(std::uint16_t(code));
    }
  }
  return std::size_t(index ^ name);
}

std::wstring makeSceneFileName(std::int32_t sceneId) { return L"*" + std::to_wstring(sceneId); }

std::int32_t parseSceneFileName(const std::wstring& name)
{
  if (name.empty() || name[0] != L'*') {
    return 0;
  }
  std::uint64_t id = 0;
  for (std::size_t i = 1; i < name.size() && name[i] >= L'0' && name[i] <= L'9'; ++i) {
    id = id * 10 + std::uint64_t(name[i] - L'0');
    // Tested after each digit, so id cannot overflow however long the name is; "*2147483648" gives
    // 0.
    if (id > 0x7FFFFFFF) {
      return 0;
    }
  }
  return std::int32_t(id);
}

} // namespace Cache
