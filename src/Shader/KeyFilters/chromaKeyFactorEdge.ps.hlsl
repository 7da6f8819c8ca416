// The kept share of each pixel with edge correction and without colour correction, drawn with the
// multiplying blend onto a copy of the image: texture0 holds the row sums with each pixel's own
// saturation distance and weight (chromaKeyWeightRows), summed here along the column.
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  uint w, h;
  texture0.GetDimensions(w, h);
  float3 own = texture0.Load(int3(q, 0)).rgb;
  float s = own.x;
  for (int dy = 1; dy <= range; ++dy)
    s += texture0.Load(int3(q.x, max(q.y - dy, 0), 0)).r + texture0.Load(int3(q.x, min(q.y + dy, int(h) - 1), 0)).r;
  if (own.z < 0.001)
    return float4(0, 0, 0, 0);
  float f = max(0.0, (s * own.z * divie - 1.0) * float(range) + 1.0) * min(max(own.y, transparent), 1.0);
  return float4(f, f, f, f);
}
