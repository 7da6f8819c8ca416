#include "ColorFilters/ColorChange.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float4 p = texture0.Load(int3(q, 0));
  if (p.a < 0.001)
    return float4(0, 0, 0, 0);
  float4 m = texture1.Load(int3(q, 0));
  return convertColor(p, m, m.w);
}
