// The kept share of each pixel with edge correction and without colour correction, drawn with the
// multiplying blend onto a copy of the image: texture0 holds the row sums with each pixel's own
// saturation distance and weight (chromaKeyWeightRows), summed here along the column.
#include "KeyFilters/ChromaKeyCombine.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float3 own = texture0.Load(int3(q, 0)).rgb;
  if (own.z < 0.001)
    return float4(0, 0, 0, 0);
  float f = erodedWeight(columnSum(texture0, q, own), own.z) * min(max(own.y, transparent), 1.0);
  return float4(f, f, f, f);
}
