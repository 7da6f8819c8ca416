// Frame sample ranges and the frames of a one-second scene block, against computations made here
// another way (rational factors, long double, and a block assembled sample by sample).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Render/AudioSectionMath.h"

using namespace Render;

namespace {

struct Rates {
  std::int32_t audio, videoRate, videoScale;
};

std::int64_t s(const Rates& r, std::int64_t frame)
{
  return firstSampleOfFrame(r.audio, frame, r.videoRate, r.videoScale);
}

} // namespace

TEST(AudioSectionMath, FirstSampleOfEveryFrame)
{
  const Rates even{48000, 30, 1};
  const Rates ntsc{44100, 30000, 1001}; // 44100 x 1001 / 30000 = 1471.47 = 147147 / 100 samples a frame
  for (std::int64_t f = 0; f <= 20000; ++f) {
    ASSERT_EQ(s(even, f), 1600 * f);
    ASSERT_EQ(s(ntsc, f), std::llroundl((long double)(147147 * f) / 100.0L)) << f;
    const std::int64_t count = s(ntsc, f + 1) - s(ntsc, f);
    ASSERT_TRUE(count == 1471 || count == 1472) << f;
  }
  // Counts never drift: after 100 frames exactly 147147 samples.
  EXPECT_EQ(s(ntsc, 100), 147147);
  // Far frames stay exact where a double product would round.
  EXPECT_EQ(s(ntsc, 2000000000), 2942940000000);
  EXPECT_EQ(s(even, 2147483647), 1600LL * 2147483647);
  EXPECT_EQ(s(Rates{48000, 30000, 1001}, 1999999999), 3203199998398); // ...398.4: rounds down
  // Halves go away from zero, on both sides.
  EXPECT_EQ(s(Rates{3, 2, 1}, 1), 2);   // 1.5
  EXPECT_EQ(s(Rates{3, 2, 1}, -1), -2); // -1.5
  EXPECT_EQ(s(ntsc, -1), -1471);
  EXPECT_EQ(s(Rates{48000, 0, 1}, 10), 0);
  EXPECT_EQ(s(Rates{48000, 30, 0}, 10), 0);

  const AudioSampleRange range = getAudioSampleRange(44100, 30000, 1001, 29, 10);
  EXPECT_EQ(range.rate, 44100);
  EXPECT_EQ(range.firstSample, 42673); // 29 x 1471.47 = 42672.63
  EXPECT_EQ(range.sampleCount, 1471);  // 44144 - 42673
  EXPECT_EQ(range.sampleOffset, 42673 - 14715);
  const AudioSampleRange frame = getAudioSampleRange(48000, 30, 1, 0, 0);
  EXPECT_EQ(frame.sampleCount, 1600);
  EXPECT_EQ(frame.sampleOffset, 0);
}

TEST(AudioSectionMath, BlockFramesCoverTheSecondSampleBySample)
{
  // The worked example: block 1 of a 44100 Hz, 30000/1001 scene starts at frame 29, whose 1471
  // samples begin 1427 before the block, so the block takes its last 44 samples first.
  const AudioBlockPlan example = planSceneAudioBlock(1, 44100, 30000, 1001, 100000);
  ASSERT_GE(example.steps.size(), 2u);
  EXPECT_EQ(example.steps[0].frame, 29);
  EXPECT_EQ(example.steps[0].skip, 1427u);
  EXPECT_EQ(example.steps[0].count, 1471u);
  EXPECT_EQ(example.steps[0].write, 0u);
  EXPECT_EQ(example.steps[1].frame, 30);
  EXPECT_EQ(example.steps[1].skip, 0u);
  EXPECT_EQ(example.steps[1].write, 44u);

  const AudioBlockPlan first = planSceneAudioBlock(0, 48000, 30, 1, 1000);
  ASSERT_EQ(first.steps.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(first.steps[std::size_t(i)].frame, i);
    EXPECT_EQ(first.steps[std::size_t(i)].count, 1600u);
    EXPECT_EQ(first.steps[std::size_t(i)].skip, 0u);
  }

  // Each frame "renders" the absolute indices of its samples; copying as planned must give the
  // block's own sample indices, with nothing (-1) where the scene has ended.
  struct Case {
    Rates rates;
    std::int32_t lastFrame;
  };
  for (const Case& c : {Case{{48000, 30, 1}, 100000}, Case{{44100, 30000, 1001}, 100000},
                        Case{{48000, 24000, 1001}, 100000}, Case{{44100, 25, 1}, 100000}, Case{{22050, 60, 1}, 100000},
                        Case{{44100, 30000, 1001}, 75}, Case{{48000, 30, 1}, 44}}) {
    const std::int64_t r = c.rates.audio;
    const std::int64_t end = s(c.rates, std::int64_t(c.lastFrame) + 1); // first sample after the scene
    for (std::int32_t block = 0; block < 5; ++block) {
      SCOPED_TRACE(testing::Message() << c.rates.audio << " Hz " << c.rates.videoRate << "/" << c.rates.videoScale
                                      << " last " << c.lastFrame << " block " << block);
      const AudioBlockPlan plan =
          planSceneAudioBlock(block, c.rates.audio, c.rates.videoRate, c.rates.videoScale, c.lastFrame);
      EXPECT_FALSE(plan.invalidPosition);
      std::vector<std::int64_t> samples(std::size_t(r), -1);
      for (const AudioBlockStep& step : plan.steps) {
        ASSERT_EQ(std::int64_t(step.count), s(c.rates, step.frame + 1) - s(c.rates, step.frame));
        for (std::uint32_t j = step.skip; j < step.count && step.write + j - step.skip < r; ++j) {
          samples[step.write + j - step.skip] = s(c.rates, step.frame) + j;
        }
      }
      for (std::int64_t i = 0; i < r; ++i) {
        const std::int64_t wanted = block * r + i < end ? block * r + i : -1;
        ASSERT_EQ(samples[std::size_t(i)], wanted) << "sample " << i;
      }
    }
  }

  // After the scene's end: no frames, a silent block.
  EXPECT_TRUE(planSceneAudioBlock(3, 48000, 30, 1, 59).steps.empty());
  // A frame starting after the write position stops the plan (a negative block does that).
  const AudioBlockPlan invalid = planSceneAudioBlock(-1, 44100, 30000, 1001, 100);
  EXPECT_TRUE(invalid.invalidPosition);
  EXPECT_TRUE(invalid.steps.empty());
}

TEST(AudioSectionMath, LayerGain)
{
  struct Case {
    double volume, balance;
    bool present;
    float left, right;
  };
  for (const Case& c : {Case{100, 0, false, 1, 1}, Case{50, 30, true, 0.35f, 0.5f}, Case{100, -100, true, 1, 0},
                        Case{100, 100, true, 0, 1}, Case{200, 0, true, 2, 2}, Case{0, 0, true, 0, 0},
                        Case{80, -25, true, 0.8f, 0.6f}}) {
    const auto gain = layerGain(c.volume, c.balance);
    ASSERT_EQ(gain.has_value(), c.present) << c.volume << " " << c.balance;
    if (gain) {
      EXPECT_FLOAT_EQ(gain->left, c.left) << c.volume << " " << c.balance;
      EXPECT_FLOAT_EQ(gain->right, c.right) << c.volume << " " << c.balance;
    }
  }
}
