#include "Common.hlsli"
Texture2D texture0 : register(t0);
Texture2D frameBuffer : register(t1);
cbuffer constant0 : register(b0) { int blend; float alpha; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 s = texture0.Load(int3(pos.xy, 0));
  if (s.a < 0.001)
    discard;
  return blendMode(s, frameBuffer.Load(int3(pos.xy, 0)), blend, alpha);
}
