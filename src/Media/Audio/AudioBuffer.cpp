/*
 * Manages the sample memory of planar float audio and converts it from and to interleaved data.
 * Input enters through the block constructor, which checks the format, sizes the channels through
 * allocate and splits the frames; convertTo joins the channels again. Channel memory covers the
 * sample count rounded up to 8, so convertTo can work in whole groups and leave the surplus
 * outside the reported size. Asking a mono buffer for channel 1 gives channel 0, which lets the
 * conversion loops read two channels without a special case.
 */
#include "Media/Audio/AudioBuffer.h"

#include <algorithm>
#include <cstring>

#include "System/Exception.h"
#include "System/Log.h"

namespace Media {

namespace {

// Sizes one channel: capacity covers whole groups of 8 samples, size is the real samples. The
// padding is zeroed so that group-wise loops never meet stale values.
void sizeChannel(System::AlignedBuffer& buffer, std::uint32_t samples)
{
  // For 10 samples this gives 16: 64 bytes of capacity, a size of 40, and the last 24 bytes
  // zeroed.
  const std::uint32_t padded = AudioBuffer::padded(samples);
  buffer.allocMemory(padded * 4u);
  buffer.size = samples * 4u;
  if (padded > samples) {
    std::memset(buffer.data + std::size_t(samples) * 4u, 0, std::size_t(padded - samples) * 4u);
  }
}

// value x 32768, rounded to nearest with ties to even, saturated to the 16-bit range; NaN gives 0.
inline std::int16_t toInt16(float value)
{
  float x = value * 32768.0f;
  // Only NaN differs from itself, so this replaces it before the integer cast, which has no
  // defined result for it.
  x = x == x ? x : 0.0f;
  // The limits must come before the rounding: they keep the sum below between 2^23 and 2^24, where
  // floats are exactly 1 apart. So 2.5 becomes 2, 3.5 becomes 4, and an input of 1.0 ends at
  // 32767.
  x = x > -32768.0f ? x : -32768.0f;
  x = x < 32767.0f ? x : 32767.0f;
  // Adding and removing 1.5 x 2^23 rounds to an integer in the current (nearest-even) mode.
  const float rounded = (x + 12582912.0f) - 12582912.0f;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

} // namespace

void AudioBuffer::allocate(std::uint32_t samples, std::int32_t channels)
{
  if (samples > maxSamples) {
    throw System::makeErrorCodeException("Media::AudioBuffer::allocate", 14);
  }
  channels_ = channels == 1 ? 1 : 2;
  // The count stays 0 until both channels are sized, so an allocation that throws cannot leave a
  // count larger than the memory behind it.
  samples_ = 0;
  sizeChannel(channel0_, samples);
  if (channels_ == 2) {
    sizeChannel(channel1_, samples);
  } else {
    channel1_ = System::AlignedBuffer();
  }
  samples_ = samples;
}

void AudioBuffer::clear()
{
  const std::size_t bytes = std::size_t(paddedSamples()) * 4u;
  if (samples_ == 0) {
    return;
  }
  std::memset(channel0_.data, 0, bytes);
  if (channels_ == 2) {
    std::memset(channel1_.data, 0, bytes);
  }
}

void AudioBuffer::clearFrom(std::uint32_t index)
{
  // Also keeps the unsigned subtraction below from wrapping. Unlike clear, this leaves the padding
  // as it is.
  if (index >= samples_) {
    return;
  }
  const std::size_t bytes = std::size_t(samples_ - index) * 4u;
  std::memset(channel(0) + index, 0, bytes);
  if (channels_ == 2) {
    std::memset(channel(1) + index, 0, bytes);
  }
}

// Copies the real samples only; the padding of the copy is the zeros written by allocate. The
// result is a plain AudioBuffer even when called on a derived block.
std::unique_ptr<AudioBuffer> AudioBuffer::clone() const
{
  auto copy = std::make_unique<AudioBuffer>(samples_, channels_);
  const std::size_t bytes = std::size_t(samples_) * 4u;
  if (bytes != 0) {
    std::memcpy(copy->channel(0), channel(0), bytes);
    if (channels_ == 2) {
      std::memcpy(copy->channel(1), channel(1), bytes);
    }
  }
  return copy;
}

std::uint32_t AudioBuffer::copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source,
                                    std::uint32_t sourceBegin, std::uint32_t sourceEnd)
{
  sourceEnd = std::min(sourceEnd, source.samples_);
  // Past this test both differences below are at least 1. With 100 samples here, index 90 and a
  // source range of 0 to 50, n is 10 and the result is 100.
  if (sourceBegin >= sourceEnd || destinationIndex >= samples_) {
    return destinationIndex;
  }
  const std::uint32_t n = std::min(samples_ - destinationIndex, sourceEnd - sourceBegin);
  // Channel 0 first, then channel 1: a mono destination keeps what channel 1 wrote.
  std::memmove(channel(0) + destinationIndex, source.channel(0) + sourceBegin, std::size_t(n) * 4u);
  std::memmove(channel(1) + destinationIndex, source.channel(1) + sourceBegin, std::size_t(n) * 4u);
  return destinationIndex + n;
}

void AudioBuffer::convertTo(RawAudioBuffer& target) const
{
  const std::int32_t tag = target.formatTag;
  const std::int32_t bits = target.bitsPerSample;
  const std::int32_t channels = target.channels;
  const bool stereo16 = channels == 2 && tag == kWaveFormatPcm && bits == 16;
  const bool stereoFloat = channels == 2 && tag == kWaveFormatIeeeFloat && bits == 32;
  const bool monoFloat = channels == 1 && tag == kWaveFormatIeeeFloat && bits == 32;
  // A block align that differs from the frame would make the writes below overrun the target.
  if ((!stereo16 && !stereoFloat && !monoFloat) || target.blockAlign != std::uint32_t(channels * bits / 8)) {
    throw System::makeFormattedException("Media::AudioBuffer::convertTo", "audio format not supported.",
                                         L"format = %d, bit = %d, ch = %d", tag, bits, channels);
  }
  // Cannot overflow: maxSamples times 8 bytes, the largest frame, is 0xFFFFFF80, and adding 63 for
  // the rounding below still fits 32 bits.
  const std::uint32_t bytes = samples_ * target.blockAlign;
  target.samples = samples_;
  // Rounding up to 64 bytes makes room for the padded frames the loops write. Ten stereo float
  // frames are 80 bytes, rounded to 128, which is exactly the 16 frames written.
  target.data.allocMemory((bytes + 63u) & ~63u);
  target.data.size = bytes;

  // Whole groups of 8 frames: the channels and the target both cover them.
  const std::uint32_t n = paddedSamples();
  const float* left = channel(0);
  const float* right = channel(1);
  if (samples_ == 0) {
    return;
  }
  if (stereo16) {
    auto* out = reinterpret_cast<std::int16_t*>(target.data.data);
    for (std::uint32_t i = 0; i < n; ++i) {
      out[2 * i] = toInt16(left[i]);
      out[2 * i + 1] = toInt16(right[i]);
    }
  } else if (stereoFloat) {
    auto* out = reinterpret_cast<float*>(target.data.data);
    for (std::uint32_t i = 0; i < n; ++i) {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  } else {
    auto* out = reinterpret_cast<float*>(target.data.data);
    for (std::uint32_t i = 0; i < n; ++i) {
      // A plain sum, neither halved nor limited: a mono buffer holding 0.25 gives 0.5.
      out[i] = left[i] + right[i];
    }
  }
}

AudioBlockBuffer::AudioBlockBuffer(const void* data, std::size_t bytes, std::int32_t formatTag,
                                   std::int32_t bitsPerSample, std::int32_t channels)
{
  const bool channelsOk = channels == 1 || channels == 2;
  const bool isFloat = formatTag == kWaveFormatIeeeFloat && bitsPerSample == 32;
  const bool isInt = formatTag == kWaveFormatPcm && (bitsPerSample == 16 || bitsPerSample == 24);
  // The format is checked before the frame size divides anything (channels may be 0).
  if (!channelsOk || (!isFloat && !isInt)) {
    System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
                      "can not convert audio data. format=%d bit=%d channel=%d", formatTag, bitsPerSample, channels);
    allocate(0, 2);
    return;
  }
  const std::size_t sampleBytes = std::size_t(bitsPerSample / 8);
  const std::size_t frameBytes = sampleBytes * std::size_t(channels);
  // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
  const std::size_t frames = bytes / frameBytes;
  // Compared at full width, before the cast to 32 bits could cut a huge count down to one that
  // allocate accepts.
  if (frames > maxSamples) {
    throw System::makeErrorCodeException("Media::AudioBlockBuffer::AudioBlockBuffer", 14);
  }
  const auto n = static_cast<std::uint32_t>(frames);
  const auto* in = static_cast<const std::uint8_t*>(data);

  if (isFloat && channels == 1) {
    allocate(n, 1);
    std::memcpy(channel(0), in, std::size_t(n) * 4u);
    return;
  }
  allocate(n, 2);
  float* left = channel(0);
  float* right = channel(1);
  // With offset 0, integer mono reads the same bytes for both sides.
  const std::size_t rightOffset = channels == 2 ? sampleBytes : 0;
  if (isFloat) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* frame = in + std::size_t(i) * frameBytes;
      // memcpy reads the float whatever the alignment of the input.
      std::memcpy(&left[i], frame, 4);
      std::memcpy(&right[i], frame + rightOffset, 4);
    }
  } else if (bitsPerSample == 16) {
    constexpr float scale = 1.0f / 32768.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* frame = in + std::size_t(i) * frameBytes;
      const std::uint8_t* r = frame + rightOffset;
      // Bytes 00 80 form 0x8000, which is -32768 as signed, hence -1.0. The scale is a power of
      // two, so toInt16 gives back the same integer.
      left[i] = float(std::int16_t(std::uint16_t(frame[0] | (frame[1] << 8)))) * scale;
      right[i] = float(std::int16_t(std::uint16_t(r[0] | (r[1] << 8)))) * scale;
    }
  } else {
    // The three little-endian bytes are the top 24 bits of a signed 32-bit value.
    constexpr float scale = 1.0f / 2147483648.0f;
    // Placing the bytes at the top puts their sign bit in bit 31, so no sign extension is needed:
    // 00 00 40 becomes 2^30, which scales to 0.5.
    auto read24 = [](const std::uint8_t* p) {
      return std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24));
    };
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* frame = in + std::size_t(i) * frameBytes;
      left[i] = float(read24(frame)) * scale;
      right[i] = float(read24(frame + rightOffset)) * scale;
    }
  }
}

} // namespace Media
