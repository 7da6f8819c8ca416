// Erodes the kept area of the colour key's map: texture0 the map, texture1 its row sums.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
cbuffer constant0 : register(b0)
{
  float3 key;
  int range;
  float3 len;
  float divie;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float m = texture0.Load(int3(q, 0)).a;
  if (m < 0.001)
    return float4(0, 0, 0, 0);
  float s = 0.0;
  for (int dy = -range; dy <= range; ++dy)
    s += loadClamped(texture1, q + int2(0, dy)).r;
  float v = max(0.0, (s * m * divie - 1.0) * float(range) + 1.0);
  return float4(v, v, v, v);
}
