// Vertical box mean of the alpha over +-range.y texels (transparent outside), in alpha.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 range; float2 divive; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  float sum = 0.0;
  for (int i = -range.y; i <= range.y; ++i)
    sum += loadOrTransparent(texture0, p + int2(0, i)).a;
  return float4(0, 0, 0, sum * divive.y);
}
