/*
 * Stores planar float audio and turns a decoder's interleaved bytes into it. Storage is reserved
 * in whole 32-byte groups, while the recorded size and the sample count cover only the real
 * samples. Copies, clears and conversions go channel by channel, and a mono buffer uses its first
 * channel's storage for both indexes. AudioBlockBuffer checks the format first, then sizes itself
 * through allocate before it writes samples.
 */
#include "Media/AudioBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "System/Log.h"

namespace Media {

namespace {
// Whole 8-sample groups: the storage a channel of n samples takes.
std::uint32_t roundedBytes(std::uint32_t samples) { return (samples * 4u + 31u) & ~31u; }

// Reserves the rounded length, then sets size back to the exact one: 5 samples reserve 32 bytes
// but report 20.
void sizeChannel(System::AlignedBuffer& storage, std::uint32_t samples)
{
  storage.allocMemory(roundedBytes(samples));
  storage.size = samples * 4u;
}
} // namespace

void AudioBuffer::allocate(std::uint32_t samples, std::int32_t channels)
{
  // Any count other than 1 is taken as stereo.
  channels = channels == 1 ? 1 : 2;
  sizeChannel(channel0_, samples);
  if (channels == 2) {
    sizeChannel(channel1_, samples);
  } else {
    // Destroying the storage and building an empty one in its place frees channel 1's memory while
    // leaving a valid member for later calls.
    channel1_.~AlignedBuffer();
    new (&channel1_) System::AlignedBuffer();
  }
  channels_ = channels;
  samples_ = samples;
}

void AudioBuffer::clear()
{
  for (int c = 0; c < channels_; ++c) {
    System::AlignedBuffer& s = c == 0 ? channel0_ : channel1_;
    if (s.data) {
      // The storage's size leaves out the padding, so the full length is worked out again from the
      // sample count.
      std::memset(s.data, 0, roundedBytes(samples_));
    }
  }
}

void AudioBuffer::clearFrom(std::uint32_t index)
{
  if (index >= samples_) {
    return;
  }
  for (int c = 0; c < channels_; ++c) {
    std::fill(channel(c) + index, channel(c) + samples_, 0.0f);
  }
}

std::unique_ptr<AudioBuffer> AudioBuffer::clone() const
{
  // The copy is a plain AudioBuffer even when the source is an AudioBlockBuffer, and only real
  // samples are copied, not the padding.
  auto copy = std::make_unique<AudioBuffer>(samples_, channels_);
  for (int c = 0; c < channels_; ++c) {
    if (samples_) {
      std::memcpy(copy->channel(c), channel(c), std::size_t(samples_) * 4);
    }
  }
  return copy;
}

std::uint32_t AudioBuffer::copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source,
                                    std::uint32_t sourceBegin, std::uint32_t sourceEnd)
{
  if (sourceBegin >= sourceEnd || destinationIndex >= samples_) {
    return destinationIndex;
  }
  // Only the destination's end limits the count; the caller must keep sourceEnd within the source.
  // With 100 samples here, index 90 and a source range of 0 to 48, 10 are copied and 100 is
  // returned.
  const std::uint32_t n = std::min(samples_ - destinationIndex, sourceEnd - sourceBegin);
  if (n == 0) {
    return destinationIndex;
  }
  std::memcpy(channel(0) + destinationIndex, source.channel(0) + sourceBegin, std::size_t(n) * 4);
  if (channels_ == 2) {
    std::memcpy(channel(1) + destinationIndex, source.channel(1) + sourceBegin, std::size_t(n) * 4);
  } else {
    // A mono destination keeps what was written last, as a writer of channel 0 then 1 would.
    std::memcpy(channel(0) + destinationIndex, source.channel(1) + sourceBegin, std::size_t(n) * 4);
  }
  return destinationIndex + n;
}

AudioBlockBuffer::AudioBlockBuffer(const void* data, std::uint32_t bytes, std::int32_t formatTag, std::int32_t bits,
                                   std::int32_t channels)
{
  const auto* p = static_cast<const std::uint8_t*>(data);
  const bool known = (channels == 1 || channels == 2) &&
                     ((formatTag == 3 && bits == 32) || (formatTag == 1 && (bits == 16 || bits == 24)));
  if (!known) {
    System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
                      "can not convert audio data. format=%d bit=%d channel=%d", formatTag, bits, channels);
    allocate(0, 2);
    return;
  }
  const std::uint32_t frameBytes = std::uint32_t(channels) * std::uint32_t(bits / 8);
  // A partial frame at the end is dropped: 10 bytes of 16-bit stereo make 2 frames.
  const std::uint32_t n = bytes / frameBytes;
  if (formatTag == 3) {
    allocate(n, channels);
    if (n == 0) {
      return;
    }
    float* l = channel(0);
    if (channels == 1) {
      std::memcpy(l, p, std::size_t(n) * 4);
      return;
    }
    float* r = channel(1);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Copied bytewise because the decoder's data need not be aligned for float.
      std::memcpy(&l[i], p + 8 * std::size_t(i), 4);
      std::memcpy(&r[i], p + 8 * std::size_t(i) + 4, 4);
    }
    return;
  }
  // Integer PCM always becomes two channels, mono being duplicated, whereas mono float above stays
  // mono.
  allocate(n, 2);
  float* l = channel(0);
  float* r = channel(1);
  if (bits == 16) {
    constexpr float scale = 1.0f / 32768.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* s = p + std::size_t(i) * frameBytes;
      // Low byte first; the cast to a signed type brings back the sign, so bytes 00 80 give -32768
      // and scale to -1.0.
      const auto left = std::int16_t(std::uint16_t(s[0] | (s[1] << 8)));
      const auto right = channels == 2 ? std::int16_t(std::uint16_t(s[2] | (s[3] << 8))) : left;
      l[i] = float(left) * scale;
      r[i] = float(right) * scale;
    }
  } else {
    constexpr float scale = 1.0f / 2147483648.0f;
    auto sample = [](const std::uint8_t* s) {
      // The 24 bits go into the top of the word so that their sign bit becomes its sign bit, hence
      // the scale of 1 / 2^31. Bytes 00 00 40 give 0x40000000, which is 0.5.
      return std::int32_t((std::uint32_t(s[0]) << 8) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[2]) << 24));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* s = p + std::size_t(i) * frameBytes;
      const std::int32_t left = sample(s);
      const std::int32_t right = channels == 2 ? sample(s + 3) : left;
      l[i] = float(left) * scale;
      r[i] = float(right) * scale;
    }
  }
}

} // namespace Media
