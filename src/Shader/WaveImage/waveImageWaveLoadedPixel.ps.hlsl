// The waveform with its samples loaded and its constants read from the constant buffer
// (WaveImageInput::setFastReads(false), the reference of the pass above).
#include "WaveImage/WaveLine.hlsli"
