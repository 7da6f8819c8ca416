// The weights of texture0 (R32F) summed over the 2 range + 1 texels of a row around each pixel, the
// coordinates clamped to the image (outside counts as the edge texel).
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float s = 0.0;
  for (int dx = -range; dx <= range; ++dx)
    s += loadClamped(texture0, q + int2(dx, 0)).r;
  return float4(s, s, s, s);
}
