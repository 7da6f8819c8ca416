#pragma once
// A left and right gain pair of the audio mix, and the volume and balance items' effect on it.
namespace Effect {

struct AudioGain {
  float left = 1.0f;
  float right = 1.0f;
};

// Both sides times volume x 0.01 (percent); then a positive balance (percent) lowers the left
// side by that share, a negative one the right side: 100 silences the left, -100 the right.
void applyVolumeBalance(AudioGain& gain, double volume, double balance);

} // namespace Effect
