/*
 * Maps frames to samples with exact integer arithmetic and derives the rest from that one
 * function. Frame lengths are differences of neighbouring starts, so rounding never accumulates
 * from frame to frame. The block plan walks frames over a one-second window with the same starts,
 * and the layer gain is a separate small calculation.
 */
#include "Render/AudioSectionMath.h"

namespace Render {

std::int64_t firstSampleOfFrame(std::int32_t audioRate, std::int64_t frame, std::int32_t videoRate,
                                std::int32_t videoScale)
{
  if (videoRate <= 0 || videoScale <= 0) {
    return 0;
  }
  // 128-bit: audio rate x frame x scale overflows 64 bits long before a frame number does, and a
  // double would round it.
  const __int128 numerator = __int128(audioRate) * frame * videoScale;
  const __int128 denominator = videoRate;
  const __int128 magnitude = numerator < 0 ? -numerator : numerator;
  // Adds half the divisor before the truncating division: 5 / 2 becomes (10 + 2) / 4 = 3. Working
  // on the magnitude makes -2.5 give -3 in the same way.
  const __int128 rounded = (2 * magnitude + denominator) / (2 * denominator);
  return std::int64_t(numerator < 0 ? -rounded : rounded);
}

AudioSampleRange getAudioSampleRange(std::int32_t audioRate, std::int32_t videoRate, std::int32_t videoScale,
                                     std::int32_t frame, std::int32_t objectStartFrame)
{
  AudioSampleRange range;
  range.rate = audioRate;
  range.firstSample = firstSampleOfFrame(audioRate, frame, videoRate, videoScale);
  range.sampleOffset = range.firstSample - firstSampleOfFrame(audioRate, objectStartFrame, videoRate, videoScale);
  range.sampleCount =
      std::int32_t(firstSampleOfFrame(audioRate, std::int64_t(frame) + 1, videoRate, videoScale) - range.firstSample);
  return range;
}

AudioBlockPlan planSceneAudioBlock(std::int32_t blockIndex, std::int32_t audioRate, std::int32_t videoRate,
                                   std::int32_t videoScale, std::int32_t lastFrame)
{
  AudioBlockPlan plan;
  if (audioRate <= 0 || videoRate <= 0 || videoScale <= 0) {
    return plan;
  }
  const std::int64_t r = audioRate;
  // Truncation picks a frame that may begin before the block. At 48000 Hz and 30000/1001 fps,
  // block 1 starts at frame 29 (29.97 cut down).
  const std::int64_t first = std::int64_t(blockIndex) * r * videoRate / (r * videoScale);
  const std::int64_t blockStart = std::int64_t(blockIndex) * r;
  std::int64_t write = 0;
  for (std::int64_t frame = first; write < r && frame <= lastFrame; ++frame) {
    const std::int64_t s = firstSampleOfFrame(audioRate, frame, videoRate, videoScale);
    // Samples of this frame that lie before the write position. In that example frame 29 starts at
    // 46446 and has 1602 samples, so 1554 are skipped and 48 open the block.
    const auto skip = std::int32_t(blockStart + write - s);
    const auto count = std::int32_t(firstSampleOfFrame(audioRate, frame + 1, videoRate, videoScale) - s);
    // Compared unsigned: a frame that starts after the write position (negative skip) is refused.
    if (std::uint32_t(skip) > std::uint32_t(count)) {
      plan.invalidPosition = true;
      break;
    }
    plan.steps.push_back({std::int32_t(frame), std::uint32_t(skip), std::uint32_t(count), std::uint32_t(write)});
    // The count is not cut to the room left, so the last step may reach past the block's end.
    write += count - skip;
  }
  return plan;
}

std::optional<Effect::AudioGain> layerGain(double volume, double balance)
{
  // Both neutral values give no gain at all, which lets the caller leave out the multiplication.
  if (volume == 100.0 && balance == 0.0) {
    return std::nullopt;
  }
  Effect::AudioGain gain;
  gain.left = gain.right = float(volume / 100.0);
  // Balance only lowers the opposite side and never raises one: volume 50 with balance 20 gives
  // left 0.4 and right 0.5.
  if (balance > 0.0) {
    gain.left = float(gain.left * (1.0 - balance / 100.0));
  } else if (balance < 0.0) {
    gain.right = float(gain.right * (1.0 + balance / 100.0));
  }
  return gain;
}

} // namespace Render
