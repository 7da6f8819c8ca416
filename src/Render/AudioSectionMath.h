#pragma once
// The sample arithmetic of the audio render section: where each frame's samples start, which
// samples of which frames make up a one-second block of a scene, and the gain of a layer.
#include <cstdint>
#include <optional>
#include <vector>

#include "Effect/Output/AudioGain.h"

namespace Render {

// s(f): the first sample of frame f, round(audioRate x f x videoScale / videoRate) with halves
// away from zero, computed exactly in integers. 0 for a video rate or scale that is not positive.
std::int64_t firstSampleOfFrame(std::int32_t audioRate, std::int64_t frame, std::int32_t videoRate,
                                std::int32_t videoScale);

// The sample range of one frame of an object, as the audio context carries it.
struct AudioSampleRange {
  std::int64_t sampleOffset = 0; // s(frame) - s(object's start frame)
  std::int32_t rate = 0;         // the scene's audio rate
  std::int64_t firstSample = 0;  // s(frame)
  std::int32_t sampleCount = 0;  // s(frame + 1) - s(frame)
};
AudioSampleRange getAudioSampleRange(std::int32_t audioRate, std::int32_t videoRate, std::int32_t videoScale,
                                     std::int32_t frame, std::int32_t objectStartFrame);

// One frame's part in a block: its samples [skip, count) go to the block at write.
struct AudioBlockStep {
  std::int32_t frame = 0;
  std::uint32_t skip = 0;
  std::uint32_t count = 0;
  std::uint32_t write = 0;
};
struct AudioBlockPlan {
  std::vector<AudioBlockStep> steps;
  // A frame began after the block's write position ("invalid rendering sample position."); the
  // steps stop before it and the rest of the block stays silent.
  bool invalidPosition = false;
};
// Block blockIndex holds samples blockIndex x R .. blockIndex x R + R - 1 (R = audio rate); its
// frames run from (blockIndex x R x videoRate) / (R x videoScale), truncated, while the block is
// not full and the frame is not after lastFrame.
AudioBlockPlan planSceneAudioBlock(std::int32_t blockIndex, std::int32_t audioRate, std::int32_t videoRate,
                                   std::int32_t videoScale, std::int32_t lastFrame);

// The gain of a layer with volume v (percent) and balance b (percent): none when v is 100 and b is
// 0; else left = right = v / 100, b > 0 lowers the left by b / 100, b < 0 the right by -b / 100.
std::optional<Effect::AudioGain> layerGain(double volume, double balance);

} // namespace Render
