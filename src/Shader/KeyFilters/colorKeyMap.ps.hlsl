// 1 where the pixel keeps, 0 where its Y, U and V all lie within the ranges of the key's.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float3 key;
  int range;
  float3 len;
  float divie;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  if (p.a < 0.001)
    return float4(0, 0, 0, 0);
  float3 d = abs(rgbToYcc(p.rgb / p.a) - key);
  float v = (d.x >= len.x || d.y >= len.y || d.z >= len.z) ? 1.0 : 0.0;
  return float4(v, v, v, v);
}
