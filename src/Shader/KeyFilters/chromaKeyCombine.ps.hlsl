#include "KeyFilters/ChromaKeyCombine.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float4 m = texture1.Load(int3(q, 0));
  if (m.w < 0.001)
    return float4(0, 0, 0, 0);
  return combineKey(texture0.Load(int3(q, 0)), m, m.w);
}
