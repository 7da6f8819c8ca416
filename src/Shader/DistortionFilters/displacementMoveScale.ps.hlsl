// Shifts (type 0) or scales about the map centre (type 1) by the map's red and green less half
// its alpha: mid-grey and transparent move nothing.
#include "DistortionFilters/Displacement.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  float4 m[4];
  mapSamples(p, m);
  float2 lo = float2(1e30, 1e30), hi = float2(-1e30, -1e30);
  for (int i = 0; i < 4; ++i) {
    float2 d = (m[i].rg - m[i].a * 0.5) * len;
    lo = min(lo, d);
    hi = max(hi, d);
  }
  if (type == 1) {
    float2 a = lo * p, b = hi * p;
    lo = min(a, b);
    hi = max(a, b);
  }
  return sampleWindow(pos.xy + (lo + hi) * 0.5, hi - lo);
}
