// The sample math of the audio outputs and audio filters: objects mixed into a frame through
// their filters, gains and the output, against sums written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "Effect/Filter/BasicFilters.h"
#include "Effect/Output/OutputEffects.h"
#include "Media/Audio/AudioBuffer.h"

using namespace Effect;

namespace {

Media::AudioBuffer makeBuffer(const std::vector<float>& left, const std::vector<float>& right = {})
{
  Media::AudioBuffer b(std::uint32_t(left.size()), right.empty() ? 1 : 2);
  std::memcpy(b.channel(0), left.data(), left.size() * 4);
  if (!right.empty()) {
    std::memcpy(b.channel(1), right.data(), right.size() * 4);
  }
  return b;
}

std::vector<float> samplesOf(const Media::AudioBuffer& b, int channel, std::uint32_t n)
{
  return std::vector<float>(b.channel(channel), b.channel(channel) + n);
}

// One audio object of a frame: its samples, its filters in chain order and its output's items.
struct AudioObject {
  std::vector<float> left, right; // right empty: a mono source
  std::optional<double> monoRatio;
  std::optional<std::pair<double, double>> volumeFilter; // "音量調整" volume, balance
  double volume = 100, balance = 0;                      // "音声再生" items
  std::optional<AudioGain> group, layer;
};

void mixObject(Media::AudioBuffer& mix, const AudioObject& o)
{
  Media::AudioBuffer samples = makeBuffer(o.left, o.right);
  AudioGain gain;
  if (o.monoRatio) {
    AudioMonoFilter::applyRatio(samples, *o.monoRatio);
  }
  if (o.volumeFilter) {
    AudioVolume::applyGain(gain, o.volumeFilter->first, o.volumeFilter->second);
  }
  gain = OutputAudioEffect::calcGain(gain, o.volume, o.balance, o.group ? &*o.group : nullptr,
                                     o.layer ? &*o.layer : nullptr);
  OutputAudioEffect::mixInto(mix, samples, gain);
}

} // namespace

TEST(AudioMix, ObjectsIntoTheFrame)
{
  struct Case {
    const char* name;
    std::vector<AudioObject> objects;
    std::vector<float> left, right; // the mix after all objects (mix starts at 0.1, -0.1)
  };
  const std::vector<float> l = {0.6f, -0.2f, 0.5f}, r = {0.3f, 0.4f, -0.5f};
  const std::vector<Case> cases = {
      {"two objects past 1.0, not clamped",
       {{{0.6f, 0.6f, -0.9f}, {0.6f, 0.6f, -0.9f}}, {{0.6f, 0.6f, -0.9f}, {0.6f, 0.6f, -0.9f}}},
       {1.3f, 1.3f, -1.7f},
       {1.1f, 1.1f, -1.9f}},
      {"balance 100 silences the left", {{l, r, {}, {}, 100, 100}}, {0.1f, 0.1f, 0.1f}, {0.2f, 0.3f, -0.6f}},
      {"balance -100 silences the right", {{l, r, {}, {}, 100, -100}}, {0.7f, -0.1f, 0.6f}, {-0.1f, -0.1f, -0.1f}},
      {"balance 50 halves the left", {{l, r, {}, {}, 100, 50}}, {0.4f, 0.0f, 0.35f}, {0.2f, 0.3f, -0.6f}},
      {"a mono source feeds both sides", {{l, {}}}, {0.7f, -0.1f, 0.6f}, {0.5f, -0.3f, 0.4f}},
      {"volume 200 doubles both", {{l, r, {}, {}, 200, 0}}, {1.3f, -0.3f, 1.1f}, {0.5f, 0.7f, -1.1f}},
      {"volume 0 adds nothing", {{l, r, {}, {}, 0, 0}}, {0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, -0.1f}},
      {"volume filter and output multiply",
       {{l, r, {}, std::pair{50.0, 0.0}, 200, 0}},
       {0.7f, -0.1f, 0.6f},
       {0.2f, 0.3f, -0.6f}},
      {"volume filter balance", {{l, r, {}, std::pair{100.0, -50.0}}}, {0.7f, -0.1f, 0.6f}, {0.05f, 0.1f, -0.35f}},
      {"group and layer gains",
       {{l, r, {}, {}, 100, 0, AudioGain{0.5f, 1.0f}, AudioGain{0.5f, 0.2f}}},
       {0.25f, 0.05f, 0.225f},
       {-0.04f, -0.02f, -0.2f}},
      {"to mono, ratio 0: left + right on both", {{l, r, 0.0}}, {1.0f, 0.3f, 0.1f}, {0.8f, 0.1f, -0.1f}},
      {"to mono, ratio -100: the left alone", {{l, r, -100.0}}, {0.7f, -0.1f, 0.6f}, {0.5f, -0.3f, 0.4f}},
      {"to mono, ratio 100: the right alone", {{l, r, 100.0}}, {0.4f, 0.5f, -0.4f}, {0.2f, 0.3f, -0.6f}},
      {"to mono, ratio -50", {{l, r, -50.0}}, {0.85f, 0.1f, 0.35f}, {0.65f, -0.1f, 0.15f}},
      {"to mono of a mono source doubles it", {{l, {}, 0.0}}, {1.3f, -0.3f, 1.1f}, {1.1f, -0.5f, 0.9f}},
  };
  for (const Case& c : cases) {
    Media::AudioBuffer mix = makeBuffer({0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, -0.1f});
    for (const AudioObject& o : c.objects) {
      mixObject(mix, o);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(mix.channel(0)[i], c.left[i], 1e-6) << c.name << " left " << i;
      EXPECT_NEAR(mix.channel(1)[i], c.right[i], 1e-6) << c.name << " right " << i;
    }
  }
}

TEST(AudioMix, OnlyTheCommonLengthChanges)
{
  // 11 samples of mix, 9 of source: samples 9 and 10 (inside the last group of 8) stay.
  std::vector<float> ones(11, 1.0f), source(9, 0.5f);
  Media::AudioBuffer mix = makeBuffer(ones, ones);
  OutputAudioEffect::mixInto(mix, makeBuffer(source, source), AudioGain{1.0f, 2.0f});
  std::vector<float> left(9, 1.5f), right(9, 2.0f);
  left.insert(left.end(), {1.0f, 1.0f});
  right.insert(right.end(), {1.0f, 1.0f});
  EXPECT_EQ(samplesOf(mix, 0, 11), left);
  EXPECT_EQ(samplesOf(mix, 1, 11), right);

  // A longer source adds only over the mix's own samples.
  Media::AudioBuffer shortMix = makeBuffer({0, 0, 0}, {0, 0, 0});
  OutputAudioEffect::mixInto(shortMix, makeBuffer(ones, ones), AudioGain{});
  EXPECT_EQ(samplesOf(shortMix, 1, 3), (std::vector<float>{1, 1, 1}));

  // A mono mix takes both sides in its one channel.
  Media::AudioBuffer monoMix = makeBuffer({0.5f, 0.5f});
  OutputAudioEffect::mixInto(monoMix, makeBuffer({0.25f, 1.0f}, {0.5f, -1.0f}), AudioGain{1.0f, 0.5f});
  EXPECT_EQ(samplesOf(monoMix, 0, 2), (std::vector<float>{1.0f, 1.0f}));
}

TEST(AudioMix, FadeEdges)
{
  // A 2-second object at 30 fps and 48 kHz (frames 0 .. 59, 1600 samples each), constant 1.0.
  // The fade-in rises from 0 at the object's start along one line; the fade-out falls to 0 at the
  // start of the last frame and applies from the first frame whose start lies inside it. Inside
  // a frame the gain runs straight between the frame's edges.
  constexpr int rate = 30, scale = 1, start = 0, end = 59, n = 1600;
  const double lastFrameStart = double(end - start) / rate, step = 1.0 / rate;
  struct Case {
    float in, out;
  };
  for (const Case& c : {Case{0.5f, 0.0f}, Case{0.0f, 0.45f}, Case{0.25f, 0.95f}, Case{0.55f, 0.05f}}) {
    auto in = [&](double t) { return c.in > 0 ? std::clamp(t / c.in, 0.0, 1.0) : 1.0; };
    for (int frame = start; frame <= end; ++frame) {
      Media::AudioBuffer b = makeBuffer(std::vector<float>(n, 1.0f), std::vector<float>(n, 1.0f));
      AudioFadeFilter::applyGains(b, AudioFadeFilter::calcGains(c.in, c.out, frame, start, end, rate, scale));
      const double t0 = double(frame - start) / rate, r = lastFrameStart - t0;
      double g0 = in(t0), g1 = in(t0 + step);
      if (c.out > 0 && c.out > r) {
        g0 = std::min(g0, std::clamp(r / c.out, 0.0, 1.0));
        g1 = std::min(g1, std::clamp((r - step) / c.out, 0.0, 1.0));
      }
      for (int i = 0; i < n; i += 100) {
        const double want = g0 + (g1 - g0) * i / n;
        ASSERT_NEAR(b.channel(0)[i], want, 1e-5)
            << "in " << c.in << " out " << c.out << " frame " << frame << " i " << i;
        ASSERT_EQ(b.channel(1)[i], b.channel(0)[i]);
      }
    }
  }
  // "アウト" 0.45 begins inside frame 45 (13.5 frames before the last one): frame 45 stays whole
  // at 1, frame 46 starts a frame's step down.
  const auto inside = AudioFadeFilter::calcGains(0.0f, 0.45f, 45, start, end, rate, scale);
  EXPECT_EQ(inside.start, 1.0f);
  EXPECT_EQ(inside.end, 1.0f);
  const auto next = AudioFadeFilter::calcGains(0.0f, 0.45f, 46, start, end, rate, scale);
  EXPECT_NEAR(next.start, 13.0 / 30.0 / 0.45, 1e-6);
  EXPECT_NEAR(next.end, 12.0 / 30.0 / 0.45, 1e-6);
  // Fade-in 0.5: gain 1 is reached at 0.5 s, the start of frame 15.
  EXPECT_EQ(AudioFadeFilter::calcGains(0.5f, 0.0f, 14, start, end, rate, scale).end, 1.0f);
  EXPECT_LT(AudioFadeFilter::calcGains(0.5f, 0.0f, 14, start, end, rate, scale).start, 1.0f);
  // The first frame starts silent; "アウト" makes the whole last frame silent.
  const auto first = AudioFadeFilter::calcGains(0.5f, 0.5f, 0, start, end, rate, scale);
  EXPECT_EQ(first.start, 0.0f);
  const auto last = AudioFadeFilter::calcGains(0.5f, 0.5f, end, start, end, rate, scale);
  EXPECT_EQ(last.start, 0.0f);
  EXPECT_EQ(last.end, 0.0f);

  // Both fades longer than half a 10-frame object: each frame edge takes the smaller gain.
  for (int f = 0; f <= 9; ++f) {
    const auto g = AudioFadeFilter::calcGains(0.3f, 0.3f, f, 0, 9, rate, scale);
    const double e = f / 30.0, r = 9 / 30.0 - e;
    EXPECT_NEAR(g.start, std::clamp(std::min(e, r) / 0.3, 0.0, 1.0), 1e-6) << f;
    EXPECT_NEAR(g.end, std::clamp(std::min(e + 1 / 30.0, r - 1 / 30.0) / 0.3, 0.0, 1.0), 1e-6) << f;
  }

  // A mono buffer is faded once.
  Media::AudioBuffer mono = makeBuffer({1.0f, 1.0f});
  AudioFadeFilter::applyGains(mono, {0.0f, 1.0f});
  EXPECT_EQ(samplesOf(mono, 0, 2), (std::vector<float>{0.0f, 0.5f}));
}
