// The waveform with its samples loaded instead of sampled (WaveImageInput::setSampledData(false)).
#include "WaveImage/WaveLine.hlsli"
