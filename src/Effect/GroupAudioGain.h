#pragma once
// The gain pair a group audio control ("グループ制御(音声)") computes in its control job for the
// objects it governs; their audio outputs multiply their own pair by it. Written and read only on
// the audio object thread, whose jobs run one after another.
#include "Effect/AudioGain.h"

namespace Effect {

class GroupAudioGain {
public:
  virtual ~GroupAudioGain() = default;
  AudioGain gain;
};

} // namespace Effect
