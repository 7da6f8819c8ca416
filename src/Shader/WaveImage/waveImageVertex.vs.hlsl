// The waveform pass's triangles, with the constants as flat outputs.
#include "WaveImage/WaveImage.hlsli"
WaveConstants main(float4 position : POSITION)
{
  WaveConstants k;
  k.position = float4(position.xyz, 1);
  k.color = color;
  k.sizeRes = int4(size, res);
  k.padVol = float4(pad, vol, texel);
  return k;
}
