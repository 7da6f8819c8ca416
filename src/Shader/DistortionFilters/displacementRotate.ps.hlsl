// Turns the pixel's corners about the map centre, each by the angle of its map sample.
#include "DistortionFilters/Displacement.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  float4 m[4];
  mapSamples(p, m);
  float2 corner[4] = {float2(-0.5, -0.5), float2(0.5, -0.5), float2(-0.5, 0.5), float2(0.5, 0.5)};
  float2 lo = float2(1e30, 1e30), hi = float2(-1e30, -1e30);
  for (int i = 0; i < 4; ++i) {
    float phi = (m[i].r - m[i].a * 0.5) * len.x;
    float s = sin(phi), c = cos(phi);
    float2 q = p + corner[i];
    float2 r = float2(q.x * c - q.y * s, q.x * s + q.y * c) - p;
    lo = min(lo, r);
    hi = max(hi, r);
  }
  return sampleWindow(pos.xy + (lo + hi) * 0.5, hi - lo);
}
