// The waveform, its samples point-sampled (the drawing code binds the nearest sampler) and its
// constants flat inputs from waveImageVertex.
#define WAVE_DATA_SAMPLED
#define WAVE_FLAT_CONSTANTS
#include "WaveImage/WaveLine.hlsli"
