RWTexture2D<float4> dst : register(u0);
cbuffer constant0 : register(b0) { float4 color; int2 pos; int blend; };
#include "PixelBlend.hlsli"
[numthreads(1, 1, 1)]
void main()
{
  uint w, h;
  dst.GetDimensions(w, h);
  if (pos.x < 0 || pos.y < 0 || pos.x >= int(w) || pos.y >= int(h))
    return;
  dst[pos] = pixelBlend(dst[pos], color, blend, color);
}
