// Colour range conversion: texture0 the image, texture1 the chroma key's distance map.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
cbuffer constant0 : register(b0)
{
  float afterY;
  float afterU;
  float afterV;
  float beforeY;
  float beforeU;
  float beforeV;
  int range;
  float divie;
  float correct;
};

// w is the weight of the pixel's own colour (0: the colour after, 1: unchanged).
float4 convertColor(float4 p, float4 m, float w)
{
  float3 c = p.rgb / p.a;
  float y = dot(c, float3(0.299, 0.587, 0.114));
  float k = m.x * correct;
  float2 before = float2(beforeU, beforeV);
  float2 uv = (k > 0.0 && k < 1.0) ? clamp((m.yz - before) / k + before, -0.5, 0.5) : m.yz;
  float yt = y * afterY / max(y, beforeY);
  float y2 = w * (y - yt) + yt;
  float2 after = float2(afterU, afterV);
  float2 uv2 = w * (uv - after) + after;
  return float4(yccToRgb(float3(y2, uv2)) * p.a, p.a);
}
