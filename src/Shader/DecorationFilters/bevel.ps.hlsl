// Raised edge: the alpha difference along the light direction brightens or darkens the colour.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float2 step; float depth; int sampleNum; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  if (c.a < 0.001)
    return c;
  float s = 0.0;
  for (int i = 1; i <= sampleNum; ++i) {
    s += loadOrTransparent(texture0, int2(floor(pos.xy + float(i) * step))).a;
    s -= loadOrTransparent(texture0, int2(floor(pos.xy - float(i) * step))).a;
  }
  float3 straight = saturate(c.rgb / c.a + s * depth);
  return float4(straight * c.a, c.a);
}
