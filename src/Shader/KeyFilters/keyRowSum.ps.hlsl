// The alpha of texture0 summed over the 2 range + 1 texels of a row around each pixel, the
// coordinates clamped to the image (outside counts as the edge texel).
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int range; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float s = 0.0;
  for (int dx = -range; dx <= range; ++dx)
    s += loadClamped(texture0, q + int2(dx, 0)).a;
  return float4(s, s, s, s);
}
