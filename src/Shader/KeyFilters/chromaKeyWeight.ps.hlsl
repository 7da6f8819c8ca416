// The part of the map the key needs without colour correction: (saturation distance, key weight),
// so the combine pass reads them instead of making the map again, and the edge correction sums the
// weights.
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 m = keyMap(texture0.Load(int3(pos.xy, 0)));
  return float4(m.x, m.w, 0, 0);
}
