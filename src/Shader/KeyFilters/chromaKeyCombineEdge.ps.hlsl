// With edge correction: texture1 holds the key weights summed along rows with each pixel's own
// saturation distance and weight (chromaKeyRows, chromaKeyWeightRows), summed here along the
// column; the square reaches past the image as the edge pixels, so borders without key colour stay
// whole.
#include "KeyFilters/ChromaKeyCombine.hlsli"
Texture2D texture1 : register(t1);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  float3 own = texture1.Load(int3(q, 0)).rgb;
  return combineEroded(texture0.Load(int3(q, 0)), own.yz, columnSum(texture1, q, own));
}
