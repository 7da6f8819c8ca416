RWTexture2D<float4> dst : register(u0);
cbuffer constant0 : register(b0) { int2 dstPos; int2 srcPos; int blend; };
#include "PixelBlend.hlsli"
[numthreads(1, 1, 1)]
void main()
{
  uint w, h;
  dst.GetDimensions(w, h);
  if (any(dstPos < 0) || any(srcPos < 0) || dstPos.x >= int(w) || dstPos.y >= int(h) || srcPos.x >= int(w) || srcPos.y >= int(h))
    return;
  float4 s = dst[srcPos];
  dst[dstPos] = pixelBlend(dst[dstPos], s, blend, s);
}
