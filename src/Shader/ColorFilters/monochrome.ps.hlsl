// Moves each premultiplied pixel's Y, U and V towards the colour's (scaled by alpha).
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float4 level;
  float3 yuv;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  float3 y = rgbToYcc(p.rgb);
  y += (yuv * p.a - y) * level.xyz;
  return float4(yccToRgb(y), p.a);
}
