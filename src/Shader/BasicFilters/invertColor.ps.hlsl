// Luminance step x Y + offset and colour difference x invert, on the straight colour.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float offset; float step; float invert; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  if (c.a < 0.001)
    return c;
  float3 y = rgbToYcc(c.rgb / c.a);
  y.x = step * y.x + offset;
  y.yz *= invert;
  return float4(yccToRgb(y) * c.a, c.a);
}
