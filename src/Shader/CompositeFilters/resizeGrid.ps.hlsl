// The resample of リサイズ with its sample counts fixed for the draw: the scale is the same at every
// pixel, so the footprint's n x m grid comes from the drawing code. The footprint in uv units is
// the scale itself (one output pixel).
#include "Common.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 uvScale; // inverse ratio / source size
  int samplesX;
  int samplesY;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 uv = pos.xy * uvScale;
  if (samplesX * samplesY == 1)
    return texture0.SampleLevel(sampler0, uv, 0);
  return sampleGrid(texture0, sampler0, uv, samplesX, samplesY, uvScale);
}
