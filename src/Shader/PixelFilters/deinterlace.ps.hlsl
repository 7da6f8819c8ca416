// Rows of the other field become the mean of their neighbours (types 0, 1); type 2 blends every
// row with both neighbours. Rows are clamped to the image.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int type; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  float4 up = loadClamped(texture0, p - int2(0, 1)), down = loadClamped(texture0, p + int2(0, 1));
  float4 c = texture0.Load(int3(p, 0));
  if (type == 2)
    return (2.0 * c + up + down) * 0.25;
  if ((p.y & 1) != type)
    return (up + down) * 0.5;
  return c;
}
