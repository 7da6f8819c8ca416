#pragma once
// A waveform summary for the timeline: 128 (minimum, maximum) byte pairs per one-second block;
// pair p of block n is at bytes 256 n + 2 p and 256 n + 2 p + 1, and byte b stands for the sample
// value b / 128 - 1.
#include <cstdint>

#include "System/AlignedBuffer.h"

namespace Media {

class AudioBuffer;

class WaveformBuffer {
public:
  static constexpr std::uint32_t kPairsPerBlock = 128;

  // Room for the blocks, all pairs 0.
  void allocate(std::uint32_t blocks);
  // Summarises block n: segment i (1..128) covers samples [b (i - 1) >> 7, b i >> 7) of both
  // channels; a missing block writes zeros; a block past the pairs writes nothing.
  void add(std::uint32_t blockIndex, const AudioBuffer* block);

  std::uint32_t pairs() const { return pairs_; }
  std::uint32_t bytes() const { return pairs_ * 2; }
  const std::uint8_t* data() const { return data_.data; }

private:
  System::AlignedBuffer data_;
  std::uint32_t pairs_ = 0;
};

} // namespace Media
