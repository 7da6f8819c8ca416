// With edge correction: texture2 holds the map's weights summed along rows (keyRowSum); the
// square reaches past the image as the edge pixels, so borders without key colour stay whole.
#include "KeyFilters/ChromaKeyCombine.hlsli"
Texture2D texture2 : register(t2);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float4 m = texture1.Load(int3(q, 0));
  if (m.w < 0.001)
    return float4(0, 0, 0, 0);
  float s = 0.0;
  for (int dy = -range; dy <= range; ++dy)
    s += loadClamped(texture2, q + int2(0, dy)).r;
  float w = max(0.0, (s * m.w * divie - 1.0) * float(range) + 1.0);
  return combineKey(texture0.Load(int3(q, 0)), m, w);
}
