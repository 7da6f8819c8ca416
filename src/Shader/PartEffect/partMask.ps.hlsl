// The filtered copy of the frame moved by the offset (transparent outside it), and as second
// colour the coverage of the mask placed, turned and scaled over the frame: the luminance of the
// sampled mask, 0 outside it.
#include "Common.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
cbuffer constant0 : register(b0)
{
  int2 offset;
  float2 offsetMask;
  float2 inverseMaskSize;
  float angleS;
  float angleC;
};
struct Output { float4 c0 : SV_Target0; float4 c1 : SV_Target1; };
Output main(float4 pos : SV_Position)
{
  Output o;
  o.c0 = loadOrTransparent(texture0, int2(pos.xy) + offset);
  float2 p = pos.xy + offsetMask;
  float2 uv = float2((p.x * angleC + p.y * angleS) * inverseMaskSize.x + 0.5,
                     (-p.x * angleS + p.y * angleC) * inverseMaskSize.y + 0.5);
  float4 m = texture1.Sample(sampler0, uv);
  o.c1 = float4(0, 0, 0, dot(m.rgb, float3(0.299, 0.587, 0.114)));
  return o;
}
