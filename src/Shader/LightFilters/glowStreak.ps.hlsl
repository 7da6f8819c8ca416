// A streak: smoothstep-weighted texels along step forwards and step x stepRatio backwards.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float2 offset; float2 step; float stepRatio; int sampleNum; };
float weightOf(int i, int n)
{
  float t = saturate(float(n - i) / float(n));
  return t * t * (3.0 - 2.0 * t);
}
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  int n = max(sampleNum, 1);
  float4 sum = weightOf(0, n) * loadOrTransparent(texture0, int2(floor(p)));
  float weights = weightOf(0, n);
  for (int i = 1; i < n; ++i) {
    float w = weightOf(i, n);
    sum += w * loadOrTransparent(texture0, int2(floor(p + float(i) * step)));
    sum += w * loadOrTransparent(texture0, int2(floor(p - float(i) * stepRatio * step)));
    weights += 2.0 * w;
  }
  return sum / weights;
}
