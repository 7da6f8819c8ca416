#include "Common.hlsli"
Texture2D texture0 : register(t0);
// offset as two ints keeps it at byte 4, where the block holds it.
cbuffer constant0 : register(b0) { float alpha; int offsetX; int offsetY; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  return loadOrTransparent(texture0, int2(pos.xy) + int2(offsetX, offsetY)) * alpha;
}
