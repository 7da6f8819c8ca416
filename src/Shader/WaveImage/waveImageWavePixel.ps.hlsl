// The waveform, its samples point-sampled (the drawing code binds the nearest sampler).
#define WAVE_DATA_SAMPLED
#include "WaveImage/WaveLine.hlsli"
