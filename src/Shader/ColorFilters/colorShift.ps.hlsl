// Two colour channels sampled apart (linear, transparent outside), mixed with the unshifted image.
#include "Common.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 inverseSize;
  float2 offset;
  float2 offsetR;
  float2 offsetG;
  float2 offsetB;
  float alpha;
  int mode;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  float2 uv = p * inverseSize;
  float2 r = texture0.SampleLevel(sampler0, uv + offsetR, 0).ra;
  float2 g = texture0.SampleLevel(sampler0, uv + offsetG, 0).ga;
  float2 b = texture0.SampleLevel(sampler0, uv + offsetB, 0).ba;
  float a = (r.y + g.y + b.y) / 3.0;
  float3 c = float3(r.x, g.x, b.x);
  if (mode == 0)
    c *= a;
  float4 shifted = float4(c, a);
  float4 plain = loadOrTransparent(texture0, int2(floor(p)));
  return plain + (shifted - plain) * alpha;
}
