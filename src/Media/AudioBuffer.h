#pragma once
// Audio inside the program: planar 32-bit float of one or two channels. Each channel is 32-byte
// aligned and covers whole groups of 8 samples (the tail of the last group is padding), so loops
// may run eight samples at a time. A mono buffer answers channel 1 with channel 0.
#include <cstdint>
#include <memory>

#include "System/AlignedBuffer.h"

namespace Media {

class AudioBuffer {
public:
  AudioBuffer() = default;
  AudioBuffer(std::uint32_t samples, std::int32_t channels) { allocate(samples, channels); }
  virtual ~AudioBuffer() = default;
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Sets both counts and sizes the channels; one channel frees channel 1's storage.
  void allocate(std::uint32_t samples, std::int32_t channels);
  // Every sample 0 (whole 8-sample groups, padding included).
  void clear();
  // Samples from index to the end become 0; nothing when index >= samples.
  void clearFrom(std::uint32_t index);
  std::unique_ptr<AudioBuffer> clone() const;
  // Copies min(samples - destinationIndex, sourceEnd - sourceBegin) samples of both channels of
  // the source (channel 0 twice for a mono source); returns the index after the last written.
  std::uint32_t copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source, std::uint32_t sourceBegin,
                         std::uint32_t sourceEnd);

  float* channel(int index) { return reinterpret_cast<float*>(storageOf(index).data); }
  const float* channel(int index) const { return reinterpret_cast<const float*>(storageOf(index).data); }
  std::int32_t channels() const { return channels_; }
  std::uint32_t samples() const { return samples_; }

protected:
  System::AlignedBuffer& storageOf(int index) { return index == 1 && channels_ == 2 ? channel1_ : channel0_; }
  const System::AlignedBuffer& storageOf(int index) const
  {
    return index == 1 && channels_ == 2 ? channel1_ : channel0_;
  }

private:
  System::AlignedBuffer channel0_;
  System::AlignedBuffer channel1_;
  std::int32_t channels_ = 0;
  std::uint32_t samples_ = 0;
};

// One block of decoded audio as a reader hands it to the audio cache: the interleaved bytes of a
// decoder (format tag 1 integer PCM of 16 or 24 bits, 3 float of 32 bits; 1 or 2 channels) made
// planar. Anything else logs a warning and gives two channels of 0 samples.
class AudioBlockBuffer : public AudioBuffer {
public:
  AudioBlockBuffer(const void* data, std::uint32_t bytes, std::int32_t formatTag, std::int32_t bits,
                   std::int32_t channels);
};

// Interleaved audio for writers: format tag 1 integer PCM or 3 float.
struct RawAudioBuffer {
  System::AlignedBuffer data;
  std::uint32_t samples = 0;
  std::int32_t blockAlign = 0;
  std::int32_t formatTag = 1;
  std::int32_t bits = 16;
  std::int32_t channels = 2;
};

} // namespace Media
