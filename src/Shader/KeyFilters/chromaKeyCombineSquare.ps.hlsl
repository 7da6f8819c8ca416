// With edge correction of a small radius: texture1 holds the key weights (chromaKeyWeight), summed
// here over the square; the square reaches past the image as the edge pixels, so borders without
// key colour stay whole.
#include "KeyFilters/ChromaKeyCombine.hlsli"
Texture2D texture1 : register(t1);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float4 p = texture0.Load(int3(q, 0));
  float4 m = keyMap(p);
  if (m.w < 0.001)
    return float4(0, 0, 0, 0);
  float s = 0.0;
  for (int dy = -range; dy <= range; ++dy)
    for (int dx = -range; dx <= range; ++dx)
      s += loadClamped(texture1, q + int2(dx, dy)).r;
  return combineKey(p, m, erodedWeight(s, m.w));
}
