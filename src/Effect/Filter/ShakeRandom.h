#pragma once
// The random sequence of the shake and noise filters: a pure function of a seed and a step, so
// the same frame always shakes (or is noised) the same way. Unsigned 64-bit arithmetic, wrapping.
#include <cstdint>

namespace Effect::ShakeRandom {

inline std::uint64_t hash(std::uint64_t s, std::uint64_t k)
{
  std::uint64_t u = s * 0x21295ull + k * 0x17D11ull;
  u = ((u << 17) ^ u ^ 0x137BD137BD137BD1ull) + s;
  u = ((u >> 19) ^ u ^ 0x37BD137BD137BD13ull) + k;
  u = ((u << 41) ^ u ^ 0x7BD137BD137BD137ull) + s;
  return ((u >> 47) ^ u ^ 0xBD137BD137BD137Bull) + k;
}

inline std::uint64_t next(std::uint64_t v)
{
  std::uint64_t w = v * 97555ull - (v / 135829ull) * 135829ull;
  w = (w << 17) ^ w ^ 0x137BD137BD137BD1ull;
  w = (w >> 19) ^ w ^ 0x37BD137BD137BD13ull;
  w = (w << 41) ^ w ^ 0x7BD137BD137BD137ull;
  return (w >> 47) ^ w ^ 0xBD137BD137BD137Bull;
}

// A value of the sequence as a fraction 0 .. 1, in single precision.
inline float fraction(std::uint64_t r) { return float(r % 4294967297ull) * (1.0f / 4294967296.0f); }

// A 32-bit seed sign-extended to 64 bits.
inline std::uint64_t seed(std::int32_t s) { return std::uint64_t(std::int64_t(s)); }

} // namespace Effect::ShakeRandom
