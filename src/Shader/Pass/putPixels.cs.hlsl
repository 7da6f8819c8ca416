// putPixel for a batch of writes to distinct pixels, one thread each: write i is texels
// (2 (i % 1024), i / 1024) = colour and (2i + 1, ...) = x, y, blend of the operations image.
RWTexture2D<float4> dst : register(u0);
Texture2D<float4> operations : register(t0);
cbuffer constant0 : register(b0) { int4 params; }; // x: the number of writes
#include "PixelBlend.hlsli"
[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
  int i = int(id.x);
  if (i >= params.x)
    return;
  int2 at = int2((i % 1024) * 2, i / 1024);
  float4 color = operations.Load(int3(at, 0));
  float4 p = operations.Load(int3(at.x + 1, at.y, 0));
  int2 pos = int2(p.xy);
  uint w, h;
  dst.GetDimensions(w, h);
  if (pos.x < 0 || pos.y < 0 || pos.x >= int(w) || pos.y >= int(h))
    return;
  dst[pos] = pixelBlend(dst[pos], color, int(p.z), color);
}
