// Weighted mean along step forwards and step x stepRatio backwards, weights 1 - i^2 / n^2.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float2 offset; float2 step; float stepRatio; int sampleNum; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 q = pos.xy + offset;
  int n = max(sampleNum, 1);
  float inverse = 1.0 / float(n * n);
  float4 sum = loadOrTransparent(texture0, int2(floor(q)));
  float weights = 1.0;
  for (int i = 1; i < n; ++i) {
    float w = 1.0 - float(i * i) * inverse;
    sum += w * loadOrTransparent(texture0, int2(floor(q + float(i) * step)));
    sum += w * loadOrTransparent(texture0, int2(floor(q - float(i) * step * stepRatio)));
    weights += 2.0 * w;
  }
  return sum / weights;
}
