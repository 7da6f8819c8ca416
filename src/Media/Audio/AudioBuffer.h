#pragma once
// Audio inside the program: planar 32-bit float, one or two channels. Each channel is 32-byte
// aligned and padded to whole groups of 8 samples, so loops run eight samples at a time without
// tails; the padding holds unspecified values. A mono buffer has no channel 1: asking for it
// gives channel 0, so readers see a mono buffer as two equal channels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "System/AlignedBuffer.h"

namespace Media {

// Format tags of interleaved audio.
constexpr std::int32_t kWaveFormatPcm = 1;
constexpr std::int32_t kWaveFormatIeeeFloat = 3;

// Interleaved audio for output (the export writes it).
struct RawAudioBuffer {
  System::AlignedBuffer data;
  std::uint32_t samples = 0;    // frames
  std::uint32_t blockAlign = 0; // bytes per frame
  std::int32_t formatTag = 0;   // 1 integer PCM, 3 IEEE float
  std::int32_t bitsPerSample = 0;
  std::int32_t channels = 0;
};

class AudioBuffer {
public:
  // Largest sample count of one buffer: its interleaved stereo form must fit the 32-bit sizes.
  static constexpr std::uint32_t maxSamples = 0x1FFFFFF0u;

  AudioBuffer() = default;
  AudioBuffer(std::uint32_t samples, std::int32_t channels) { allocate(samples, channels); }
  virtual ~AudioBuffer() = default;
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;
  AudioBuffer(AudioBuffer&&) noexcept = default;
  AudioBuffer& operator=(AudioBuffer&&) noexcept = default;

  // Sets both counts and sizes the channels (channel 1 freed for one channel). Old samples are
  // kept only where the memory did not have to grow. More than maxSamples throws the
  // out-of-memory text; channels other than 1 count as 2.
  void allocate(std::uint32_t samples, std::int32_t channels);
  // Every sample of both channels (padding included) becomes 0.
  void clear();
  // Samples from index to the end become 0; nothing when index >= samples.
  void clearFrom(std::uint32_t index);
  std::unique_ptr<AudioBuffer> clone() const;
  // Copies min(samples - destinationIndex, sourceEnd - sourceBegin) samples of both source
  // channels (channel 0 twice for a mono source) to this buffer at destinationIndex; the source
  // range is cut to the source's samples. Returns the index after the last written sample.
  std::uint32_t copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source, std::uint32_t sourceBegin,
                         std::uint32_t sourceEnd);
  // Interleaves into the target, whose format tag, bits, channels and block align the caller
  // sets: stereo 16-bit PCM, stereo float, or mono float (left + right). Anything else, or a
  // block align that is not channels x bits / 8, throws "audio format not supported.".
  void convertTo(RawAudioBuffer& target) const;
  // Logarithmic-band spectrum of count values (at most 1024), the loudest each band reached in
  // any 2048-sample chunk of either channel.
  std::vector<float> getSpectrum(int count) const;
  // Magnitude spectrum (1024 values) of the last 2048-sample chunk of the mono mix.
  std::vector<float> getFourier() const;

  float* channel(int index) { return reinterpret_cast<float*>(storage(index).data); }
  const float* channel(int index) const { return reinterpret_cast<const float*>(storage(index).data); }
  std::int32_t channels() const { return channels_; }
  std::uint32_t samples() const { return samples_; }
  // Samples rounded up to a whole group of 8: what the channel memory always covers.
  std::uint32_t paddedSamples() const { return padded(samples_); }
  static std::uint32_t padded(std::uint32_t samples) { return (samples + 7u) & ~7u; }
  // Bytes of channel memory (for tests of the padding).
  std::uint32_t channelCapacity(int index) const { return storage(index).capacity; }

private:
  System::AlignedBuffer& storage(int index) { return index == 1 && channels_ == 2 ? channel1_ : channel0_; }
  const System::AlignedBuffer& storage(int index) const { return index == 1 && channels_ == 2 ? channel1_ : channel0_; }

  System::AlignedBuffer channel0_;
  System::AlignedBuffer channel1_;
  std::int32_t channels_ = 2;
  std::uint32_t samples_ = 0;
};

// One block of decoded audio as a reader gives it to the audio cache.
class AudioBlockBuffer : public AudioBuffer {
public:
  AudioBlockBuffer() = default;
  // From interleaved data: float 32-bit mono or stereo, 16- or 24-bit PCM mono or stereo
  // (integer mono becomes two equal channels). Any other format logs
  // "can not convert audio data. ..." and gives two channels of 0 samples.
  AudioBlockBuffer(const void* data, std::size_t bytes, std::int32_t formatTag, std::int32_t bitsPerSample,
                   std::int32_t channels);
};

} // namespace Media
