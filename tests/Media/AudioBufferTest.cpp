/*
 * Checks the storage of the float audio buffer and its conversions from and to interleaved blocks.
 * Blocks of raw samples enter through AudioBlockBuffer, are held as separate float channels, and
 * leave through convertTo in the format the target describes. An unsupported input format gives an
 * empty buffer and a warning, whereas an unsupported target throws. Channel 1 of a mono buffer is
 * channel 0 itself, which shapes the expected results of reads, copies and sums throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "TestSupport.h"

using namespace Media;

namespace {

// An empty right channel makes the buffer mono. Otherwise right must not be longer than left,
// because left alone sets the allocated length.
AudioBuffer makeBuffer(std::vector<float> left, std::vector<float> right = {})
{
  AudioBuffer b(std::uint32_t(left.size()), right.empty() ? 1 : 2);
  std::memcpy(b.channel(0), left.data(), left.size() * 4);
  if (!right.empty()) {
    std::memcpy(b.channel(1), right.data(), right.size() * 4);
  }
  return b;
}

std::vector<float> samplesOf(const AudioBuffer& b, int channel)
{
  return std::vector<float>(b.channel(channel), b.channel(channel) + b.samples());
}

// Fills in the block size that belongs to the format, 4 bytes for 16-bit stereo, since convertTo
// also rejects a target whose blockAlign does not fit.
RawAudioBuffer target(std::int32_t tag, std::int32_t bits, std::int32_t channels)
{
  RawAudioBuffer raw;
  raw.formatTag = tag;
  raw.bitsPerSample = bits;
  raw.channels = channels;
  raw.blockAlign = std::uint32_t(channels * bits / 8);
  return raw;
}

} // namespace

TEST(AudioBuffer, ChannelsArePaddedAlignedAndMonoReadsChannelZeroTwice)
{
  // Eight floats fill 32 bytes, so 7, 8 and 9 lie on either side of a padding step.
  for (std::uint32_t n : {0u, 1u, 7u, 8u, 9u, 1600u, 1471u}) {
    for (int channels : {1, 2}) {
      AudioBuffer b(n, channels);
      EXPECT_EQ(b.samples(), n);
      EXPECT_EQ(b.channels(), channels);
      for (int c = 0; c < 2; ++c) {
        // Capacity is rounded up to whole 32-byte units: 9 samples take 36 bytes and need at least
        // 64.
        EXPECT_GE(b.channelCapacity(c), (n * 4 + 31) / 32 * 32) << n;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.channel(c)) % 32, 0u);
      }
      // Pointer identity is compared only when there are samples to point at.
      if (n > 0) {
        EXPECT_EQ(channels == 1, b.channel(1) == b.channel(0));
      }
    }
  }
  // Stereo then mono: channel 1 is gone and reads channel 0.
  AudioBuffer b = makeBuffer({1, 2, 3}, {4, 5, 6});
  b.allocate(3, 1);
  EXPECT_EQ(b.channel(1), b.channel(0));
  // One sample above the limit must throw, not wrap or shorten the request.
  EXPECT_THROW(b.allocate(AudioBuffer::maxSamples + 1, 2), std::runtime_error);
}

TEST(AudioBuffer, ClearCloneAndCopy)
{
  AudioBuffer b = makeBuffer({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10});
  // Starting at the sample count clears nothing.
  b.clearFrom(5);
  EXPECT_EQ(samplesOf(b, 1), (std::vector<float>{6, 7, 8, 9, 10}));
  b.clearFrom(3);
  EXPECT_EQ(samplesOf(b, 0), (std::vector<float>{1, 2, 3, 0, 0}));
  EXPECT_EQ(samplesOf(b, 1), (std::vector<float>{6, 7, 8, 0, 0}));
  const auto copy = b.clone();
  EXPECT_EQ(samplesOf(*copy, 0), samplesOf(b, 0));
  EXPECT_EQ(samplesOf(*copy, 1), samplesOf(b, 1));
  b.clearFrom(0);
  EXPECT_EQ(samplesOf(b, 0), (std::vector<float>(5, 0.0f)));
  EXPECT_EQ(samplesOf(*copy, 0), (std::vector<float>{1, 2, 3, 0, 0})) << "the clone owns its samples";
  copy->clear();
  EXPECT_EQ(samplesOf(*copy, 1), (std::vector<float>(5, 0.0f)));

  // The returned value is the destination index after the copied samples, not the number copied:
  // index 1 with one sample copied returns 2.
  struct Case {
    std::uint32_t destinationSamples, destinationIndex, begin, end;
    bool monoSource;
    std::uint32_t returned;
    std::vector<float> left, right;
  };
  const AudioBuffer stereo = makeBuffer({1, 2, 3, 4}, {5, 6, 7, 8});
  const AudioBuffer mono = makeBuffer({1, 2, 3, 4});
  // The length copied is the smaller of the range, cut to the source, and the room left. In the
  // second case 4 samples meet 3 - 1 = 2 places, so 1 + 2 = 3 comes back. An index past the end
  // copies nothing and is returned unchanged.
  for (const Case& c : {
           Case{4, 0, 0, 4, false, 4, {1, 2, 3, 4}, {5, 6, 7, 8}},
           Case{3, 1, 0, 4, false, 3, {0, 1, 2}, {0, 5, 6}},         // destination shorter than the range
           Case{4, 1, 2, 3, false, 2, {0, 3, 0, 0}, {0, 7, 0, 0}},   // part of the source
           Case{4, 0, 1, 100, false, 3, {2, 3, 4, 0}, {6, 7, 8, 0}}, // range past the source is cut
           Case{4, 0, 3, 3, false, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},   // empty range
           Case{2, 5, 0, 4, false, 5, {0, 0}, {0, 0}},               // index past the end
           Case{4, 0, 0, 4, true, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},    // mono source feeds both
       }) {
    AudioBuffer d(c.destinationSamples, 2);
    // The expected values contain zeros where nothing is copied, so the destination has to start
    // out silent.
    d.clear();
    EXPECT_EQ(d.copyFrom(c.destinationIndex, c.monoSource ? mono : stereo, c.begin, c.end), c.returned);
    EXPECT_EQ(samplesOf(d, 0), c.left);
    EXPECT_EQ(samplesOf(d, 1), c.right);
  }
  // A mono destination keeps what channel 1 wrote last.
  AudioBuffer d(4, 1);
  // Both source channels are written to the same storage, channel 1 after channel 0, so the left
  // samples are overwritten.
  d.copyFrom(0, stereo, 0, 4);
  EXPECT_EQ(samplesOf(d, 0), (std::vector<float>{5, 6, 7, 8}));
}

TEST(AudioBuffer, DecodedBlocksToFloat)
{
  const std::int16_t pcm16[] = {0, -32768, 32767, 16384, -1, 1};
  const std::uint8_t pcm24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF};
  const float floats[] = {0.25f, -2.0f, 1.5f, 0.0f};
  struct Case {
    const void* data;
    std::size_t bytes;
    int tag, bits, channels;
    int outChannels;
    std::vector<float> left, right;
  };
  const float s15 = 1.0f / 32768;
  // The largest 24-bit sample placed in the upper three bytes of a 32-bit integer, then divided by
  // 2^31. It has 23 significant bits, so the float holds it exactly.
  const float top24 = float(0x7FFFFF00) / 2147483648.0f;
  // Integer mono is expected as two channels, but float mono stays at one. In the case of 5 bytes,
  // 4 make one stereo frame and the odd byte is ignored.
  for (const Case& c : {
           Case{pcm16, sizeof pcm16, 1, 16, 2, 2, {0, 32767 * s15, -1 * s15}, {-1, 0.5f, 1 * s15}},
           Case{pcm16,
                sizeof pcm16,
                1,
                16,
                1,
                2,
                {0, -1, 32767 * s15, 0.5f, -s15, s15},
                {0, -1, 32767 * s15, 0.5f, -s15, s15}},
           Case{pcm16, 5, 1, 16, 2, 2, {0}, {-1}}, // a partial frame is dropped
           Case{pcm24,
                sizeof pcm24,
                1,
                24,
                1,
                2,
                {-1, top24, 0.5f, -1.0f / 8388608},
                {-1, top24, 0.5f, -1.0f / 8388608}},
           Case{pcm24, sizeof pcm24, 1, 24, 2, 2, {-1, 0.5f}, {top24, -1.0f / 8388608}},
           Case{floats, sizeof floats, 3, 32, 2, 2, {0.25f, 1.5f}, {-2.0f, 0.0f}},
           Case{floats, sizeof floats, 3, 32, 1, 1, {0.25f, -2.0f, 1.5f, 0.0f}, {0.25f, -2.0f, 1.5f, 0.0f}},
       }) {
    const AudioBlockBuffer b(c.data, c.bytes, c.tag, c.bits, c.channels);
    EXPECT_EQ(b.channels(), c.outChannels) << c.tag << "/" << c.bits << "/" << c.channels;
    EXPECT_EQ(samplesOf(b, 0), c.left) << c.tag << "/" << c.bits << "/" << c.channels;
    EXPECT_EQ(samplesOf(b, 1), c.right) << c.tag << "/" << c.bits << "/" << c.channels;
  }

  struct Bad {
    int tag, bits, channels;
  };
  // Covers wrong sample widths, an unknown tag and channel counts of 0 and 6. The constructor does
  // not throw: the result is an empty stereo buffer and exactly one warning naming the three
  // values.
  for (const Bad& c : {Bad{1, 8, 2}, Bad{1, 32, 2}, Bad{3, 64, 1}, Bad{2, 16, 2}, Bad{1, 16, 0}, Bad{1, 16, 6}}) {
    TestSupport::LogCapture log;
    const AudioBlockBuffer b(pcm16, sizeof pcm16, c.tag, c.bits, c.channels);
    EXPECT_EQ(b.channels(), 2);
    EXPECT_EQ(b.samples(), 0u);
    const auto warnings = log.at("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Media::AudioBlockBuffer::AudioBlockBuffer");
    EXPECT_EQ(warnings[0].text, "can not convert audio data. format=" + std::to_string(c.tag) +
                                    " bit=" + std::to_string(c.bits) + " channel=" + std::to_string(c.channels));
  }
}

TEST(AudioBuffer, ConvertToSixteenBitRoundsTiesToEvenAndSaturates)
{
  // One step of the 16-bit scale, so a case of 2.5f * q lies exactly halfway between 2 and 3.
  const float q = 1.0f / 32768;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    std::int16_t expected;
  };
  // Ties go to the even neighbour: 1.5 and 2.5 steps both give 2, and 32766.5 gives 32766. The tie
  // at 32767.5 would round to 32768 and is held at 32767. Infinity saturates, and NaN becomes 0.
  const std::vector<Case> cases = {
      {1.0f, 32767},   {-1.0f, -32768},       {0.5f, 16384},         {0.5f * q, 0},
      {1.5f * q, 2},   {2.5f * q, 2},         {-0.5f * q, 0},        {-1.5f * q, -2},
      {-2.5f * q, -2}, {32766.5f * q, 32766}, {32767.5f * q, 32767}, {2.0f, 32767},
      {-3.0f, -32768}, {1e10f, 32767},        {-1e10f, -32768},      {std::numeric_limits<float>::infinity(), 32767},
      {nan, 0},        {0.3f, 9830},          {-0.3f, -9830},
  };
  std::vector<float> left;
  for (const Case& c : cases) {
    left.push_back(c.value);
  }
  // A silent right channel exposes interleaving mistakes: each odd output position must be 0.
  const AudioBuffer b = makeBuffer(left, std::vector<float>(left.size(), 0.0f));
  RawAudioBuffer raw = target(kWaveFormatPcm, 16, 2);
  b.convertTo(raw);
  EXPECT_EQ(raw.samples, cases.size());
  EXPECT_EQ(raw.data.size, cases.size() * 4);
  // Room is reserved in units of 64 bytes: the 19 cases take 76 bytes and need a capacity of at
  // least 128.
  EXPECT_GE(raw.data.capacity, (cases.size() * 4 + 63) / 64 * 64);
  const auto* out = reinterpret_cast<const std::int16_t*>(raw.data.data);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(out[2 * i], cases[i].expected) << "value " << cases[i].value;
    EXPECT_EQ(out[2 * i + 1], 0);
  }

  // Every 16-bit value survives the trip to float and back.
  std::vector<std::int16_t> all(65536);
  for (int i = 0; i < 65536; ++i) {
    all[std::size_t(i)] = std::int16_t(i - 32768);
  }
  // The 65536 values are read as 32768 stereo frames. Scaling by 32768 is exact in float, so a
  // byte comparison is justified.
  const AudioBlockBuffer decoded(all.data(), all.size() * 2, kWaveFormatPcm, 16, 2);
  RawAudioBuffer back = target(kWaveFormatPcm, 16, 2);
  decoded.convertTo(back);
  ASSERT_EQ(back.data.size, all.size() * 2);
  EXPECT_EQ(std::memcmp(back.data.data, all.data(), all.size() * 2), 0);
}

TEST(AudioBuffer, ConvertToFloatAndMonoSum)
{
  const AudioBuffer stereo = makeBuffer({0.25f, -1.5f, 3.0f}, {0.5f, 0.5f, -3.0f});
  const AudioBuffer mono = makeBuffer({0.25f, -0.75f, 1.0f});

  RawAudioBuffer raw = target(kWaveFormatIeeeFloat, 32, 2);
  stereo.convertTo(raw);
  EXPECT_EQ(raw.data.size, 24u);
  const auto* f = reinterpret_cast<const float*>(raw.data.data);
  // Float output is not clamped: -1.5 and 3.0 pass through, unlike in the 16-bit path.
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{0.25f, 0.5f, -1.5f, 0.5f, 3.0f, -3.0f}));

  mono.convertTo(raw);
  // The pointer is fetched again after each conversion, so the test does not depend on the storage
  // staying in place.
  f = reinterpret_cast<const float*>(raw.data.data);
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{0.25f, 0.25f, -0.75f, -0.75f, 1.0f, 1.0f}));

  RawAudioBuffer sum = target(kWaveFormatIeeeFloat, 32, 1);
  stereo.convertTo(sum);
  EXPECT_EQ(sum.data.size, 12u);
  f = reinterpret_cast<const float*>(sum.data.data);
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0.75f, -1.0f, 0.0f})) << "the sum, not the mean";
  // Mono counts as two equal channels in the sum, so its samples double: 0.25 becomes 0.5.
  mono.convertTo(sum);
  f = reinterpret_cast<const float*>(sum.data.data);
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0.5f, -1.5f, 2.0f}));

  RawAudioBuffer pcm = target(kWaveFormatPcm, 16, 2);
  mono.convertTo(pcm);
  const auto* s = reinterpret_cast<const std::int16_t*>(pcm.data.data);
  // -0.75 * 32768 = -24576 fits, while 1.0 would be 32768 and saturates at 32767.
  EXPECT_EQ(std::vector<std::int16_t>(s, s + 6), (std::vector<std::int16_t>{8192, 8192, -24576, -24576, 32767, 32767}));

  struct Bad {
    int tag, bits, channels;
    std::uint32_t blockAlign;
  };
  // The first four are formats convertTo does not write, among them 16-bit mono, although float
  // mono is accepted. The last two name a supported format but give half of its frame size, 2
  // instead of 4 and 4 instead of 8.
  for (const Bad& c :
       {Bad{1, 24, 2, 6}, Bad{1, 16, 1, 2}, Bad{3, 32, 6, 24}, Bad{3, 64, 2, 16}, Bad{1, 16, 2, 2}, Bad{3, 32, 2, 4}}) {
    RawAudioBuffer bad;
    bad.formatTag = c.tag;
    bad.bitsPerSample = c.bits;
    bad.channels = c.channels;
    bad.blockAlign = c.blockAlign;
    const std::string text = TestSupport::exceptionText([&] { stereo.convertTo(bad); });
    EXPECT_NE(text.find("audio format not supported."), std::string::npos) << text;
    EXPECT_NE(text.find("format = " + std::to_string(c.tag) + ", bit = " + std::to_string(c.bits) +
                        ", ch = " + std::to_string(c.channels)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Media::AudioBuffer::convertTo"), std::string::npos) << text;
  }
}
