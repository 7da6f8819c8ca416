/*
 * Reduces blocks of audio to 128 byte pairs each, the lowest and highest sample over both
 * channels. Blocks can be added in any order once allocate has made the room.
 */
#include "Media/Audio/WaveformBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Media/Audio/AudioBuffer.h"

namespace Media {

namespace {
std::uint8_t toByte(float v)
{
  // 0 becomes 128, and 1.0 gives 256, which is clamped to 255.
  const double b = std::trunc((double(v) + 1.0) * 128.0);
  return std::uint8_t(std::clamp(b, 0.0, 255.0));
}
} // namespace

void WaveformBuffer::allocate(std::uint32_t blocks)
{
  data_.allocMemory(blocks * 256u);
  if (data_.size) {
    std::memset(data_.data, 0, data_.size);
  }
  pairs_ = blocks * kPairsPerBlock;
}

void WaveformBuffer::add(std::uint32_t blockIndex, const AudioBuffer* block)
{
  if (std::uint64_t(blockIndex) * kPairsPerBlock + kPairsPerBlock > pairs_) {
    return;
  }
  std::uint8_t* out = data_.data + std::size_t(blockIndex) * 256u;
  if (!block) {
    std::memset(out, 0, 256);
    return;
  }
  const std::uint64_t b = block->samples();
  const float* left = block->channel(0);
  const float* right = block->channel(1);
  for (std::uint64_t i = 1; i <= kPairsPerBlock; ++i) {
    // Both start at 0, so a constant 0.5 gives the pair 128 and 192, and a segment without samples
    // gives 128 and 128.
    float low = 0.0f, high = 0.0f;
    for (std::uint64_t s = (b * (i - 1)) >> 7; s < ((b * i) >> 7); ++s) {
      low = std::min({low, left[s], right[s]});
      high = std::max({high, left[s], right[s]});
    }
    out[2 * (i - 1)] = toByte(low);
    out[2 * (i - 1) + 1] = toByte(high);
  }
}

} // namespace Media
