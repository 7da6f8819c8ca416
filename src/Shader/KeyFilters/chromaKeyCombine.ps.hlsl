// The key without edge correction: one pass from the image alone.
#include "KeyFilters/ChromaKeyCombine.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  float4 m = keyMap(p);
  if (m.w < 0.001)
    return float4(0, 0, 0, 0);
  return combineKey(p, m, m.w);
}
