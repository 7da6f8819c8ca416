// Mean of sampleNum texels on the line from the pixel towards the centre.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int sampleNum; float sampleStep; float2 center; float2 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 q = pos.xy + offset;
  float2 d = center - q;
  int n = max(sampleNum, 1);
  float4 sum = float4(0, 0, 0, 0);
  uint w, h;
  texture0.GetDimensions(w, h);
  // The samples run from one end of the line to the other: with both ends a texel inside the
  // image every sample is inside it, and none needs the test.
  float2 last = q + float(n - 1) * sampleStep * d;
  float2 inner = float2(w, h) - 1.0;
  if (all(q >= 1.0) && all(q < inner) && all(last >= 1.0) && all(last < inner)) {
    for (int i = 0; i < n; ++i)
      sum += texture0.Load(int3(int2(floor(q + float(i) * sampleStep * d)), 0));
  } else {
    for (int i = 0; i < n; ++i)
      sum += loadOrTransparent(texture0, int2(floor(q + float(i) * sampleStep * d)));
  }
  return sum / float(n);
}
