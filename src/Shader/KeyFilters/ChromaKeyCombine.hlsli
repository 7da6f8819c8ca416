// Applies the key to texture0, the image.
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);

// p the pixel, m its map, w the kept weight.
float4 combineKey(float4 p, float4 m, float w)
{
  float f = w * min(max(m.x, transparent), 1.0);
  if (correct == 0.0)
    return f * p;
  float k = m.x * correct;
  if (k < 0.001 || k >= 1.0)
    return f * p;
  // Spill correction: keep Y, push U V away from the key's.
  float3 c = p.rgb / max(p.a, 0.001);
  float y = dot(c, float3(0.299, 0.587, 0.114));
  float2 key = float2(keyU, keyV);
  float2 uv = clamp((m.yz - key) / k + key, -0.5, 0.5);
  return f * float4(yccToRgb(float3(y, uv)) * p.a, p.a);
}

// The kept weight with edge correction from S, the sum of the weights over the square.
float erodedWeight(float s, float w) { return max(0.0, (s * w * divie - 1.0) * float(range) + 1.0); }
