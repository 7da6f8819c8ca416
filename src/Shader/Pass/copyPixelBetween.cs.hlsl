RWTexture2D<float4> dst : register(u0);
RWTexture2D<float4> src : register(u1);
cbuffer constant0 : register(b0) { int2 dstPos; int2 srcPos; int blend; };
#include "PixelBlend.hlsli"
[numthreads(1, 1, 1)]
void main()
{
  uint w, h, sw, sh;
  dst.GetDimensions(w, h);
  src.GetDimensions(sw, sh);
  if (any(dstPos < 0) || any(srcPos < 0) || dstPos.x >= int(w) || dstPos.y >= int(h) || srcPos.x >= int(sw) || srcPos.y >= int(sh))
    return;
  float4 s = src[srcPos];
  dst[dstPos] = pixelBlend(dst[dstPos], s, blend, s);
}
