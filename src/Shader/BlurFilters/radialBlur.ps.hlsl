// Mean of sampleNum texels on the line from the pixel towards the centre.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int sampleNum; float sampleStep; float2 center; float2 offset; };

// Where sample i of the pixel's line lies.
float2 samplePoint(float2 q, float2 d, int i) { return q + float(i) * sampleStep * d; }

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
  float2 inner = float2(w, h) - 1.0;
  float2 last = samplePoint(q, d, n - 1);
  bool inside = all(q >= 1.0) && all(q < inner) && all(last >= 1.0) && all(last < inner);
  float2 stepLength = sampleStep * d;
  if (max(abs(stepLength.x), abs(stepLength.y)) >= 0.25) {
    if (inside) {
      for (int k = 0; k < n; ++k)
        sum += texture0.Load(int3(int2(floor(samplePoint(q, d, k))), 0));
    } else {
      for (int k = 0; k < n; ++k)
        sum += loadOrTransparent(texture0, int2(floor(samplePoint(q, d, k))));
    }
    return sum / float(n);
  }
  // Steps of under a quarter texel: the samples that fall in one texel are taken together. Each
  // coordinate of samplePoint moves one way only as i grows, so when the first and the last of a
  // run fall in the same texel, so do all between them.
  int i = 0;
  while (i < n) {
    float2 at = samplePoint(q, d, i);
    int2 p = int2(floor(at));
    float2 edge = float2(stepLength.x > 0 ? float(p.x + 1) : float(p.x), stepLength.y > 0 ? float(p.y + 1) : float(p.y));
    float2 steps = float2(stepLength.x != 0 ? (edge.x - at.x) / stepLength.x : 1e9,
                          stepLength.y != 0 ? (edge.y - at.y) / stepLength.y : 1e9);
    int j = min(n, i + max(1, int(min(min(steps.x, steps.y), float(n)))));
    while (j > i + 1 && any(int2(floor(samplePoint(q, d, j - 1))) != p))
      --j;
    while (j < n && all(int2(floor(samplePoint(q, d, j))) == p))
      ++j;
    float4 texel = inside ? texture0.Load(int3(p, 0)) : loadOrTransparent(texture0, p);
    sum += texel * float(j - i);
    i = j;
  }
  return sum / float(n);
}
