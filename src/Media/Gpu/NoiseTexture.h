#pragma once
// The two procedural noise textures (256 x 256 R32_FLOAT) of the shared resource set.
#include <cstdint>
#include <memory>
#include <vector>

namespace Media {

class ResourceBuffer;

class NoiseTexture {
public:
  static constexpr std::uint64_t initialState = 0xE6664C4F32C445C6ull;
  // One generator step (unsigned 64-bit arithmetic, wrapping).
  static std::uint64_t step(std::uint64_t a);
  // Cell values, row-major: a permutation of (k + 0.5) / 65536, and smoothed noise in -0.5 .. 0.5.
  static std::vector<float> permutationValues();
  static std::vector<float> smoothNoiseValues();
  // The values in a GPU image.
  static std::unique_ptr<ResourceBuffer> upload(const std::vector<float>& values);
};

} // namespace Media
