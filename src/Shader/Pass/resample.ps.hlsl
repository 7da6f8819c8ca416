#include "Common.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float2 inverseRatio; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 size = float2(w, h);
  float2 uv = pos.xy * inverseRatio / size;
  return sampleFootprint(texture0, sampler0, uv, inverseRatio, 1.0 / size);
}
