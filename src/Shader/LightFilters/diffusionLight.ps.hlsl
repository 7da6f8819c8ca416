// The haze: max of the blurred colour and the object's colour under the blurred alpha, x level.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
Texture2D frameBuffer : register(t1);
cbuffer constant0 : register(b0) { int2 offset; float level; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 b = texture0.Load(int3(pos.xy, 0));
  float4 o = loadOrTransparent(frameBuffer, int2(pos.xy) + offset);
  return float4(max(b.rgb, o.rgb * b.a), b.a) * level;
}
