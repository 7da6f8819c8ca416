#include "Object.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
RWTexture2D<float2> depthBuffer : register(u0);
float4 main(Output i) : SV_Target
{
  int2 p = int2(i.position.xy);
  float a = texture0.Sample(sampler0, i.uv).a * i.alpha;
  float z = i.position.z;
  if (a < 0.5 || !(z < depthBuffer[p].x))
    discard;
  depthBuffer[p] = float2(z, z * z);
  return float4(z, z * z, z, z);
}
