// The mean of the 2 x range + 1 texels of the column centred on the pixel, texels outside counting as 0.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int range; float divive; int pad0; int pad1; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = -range; i <= range; ++i)
    sum += loadOrTransparent(texture0, p + int2(0, i));
  return sum * divive;
}
