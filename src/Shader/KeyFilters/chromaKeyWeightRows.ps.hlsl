// The weights of texture0 (chromaKeyWeight: saturation distance, weight) summed over the
// 2 range + 1 texels of a row around each pixel, the coordinates clamped to the image (outside
// counts as the edge texel), with the pixel's own saturation distance and weight in y and z.
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 q = int2(pos.xy);
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 own = texture0.Load(int3(q, 0)).rg;
  float s = own.y;
  for (int dx = 1; dx <= range; ++dx)
    s += texture0.Load(int3(max(q.x - dx, 0), q.y, 0)).g + texture0.Load(int3(min(q.x + dx, int(w) - 1), q.y, 0)).g;
  return float4(s, own.x, own.y, 0);
}
