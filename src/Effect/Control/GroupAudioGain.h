#pragma once
// The gain pair a group audio control ("グループ制御(音声)") computes in its control job for the
// objects it governs; their audio outputs multiply their own pair by it. Kept per thread: a walk
// runs all its jobs on one thread (the audio object thread, or the caller of an inline mix such
// as a script reading the scene's sound), so two walks at once never see each other's pair.
#include "Effect/Output/AudioGain.h"

namespace Effect {

class GroupAudioGain {
public:
  virtual ~GroupAudioGain() = default;
  // The pair this thread's walk set last (1, 1 before any).
  const AudioGain& gain() const;
  void setGain(const AudioGain& value);
};

} // namespace Effect
