// Prewitt gradients over the clamped 3 x 3 neighbourhood; the edge strength becomes the colour's
// coverage, limited by the pixel's own alpha.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float4 color;
  float limit;
  float ratio;
};
// Channel values of a texel: (Y, U, V, alpha) of its premultiplied colour.
float4 channels(int2 p)
{
  float4 c = loadClamped(texture0, p);
  return float4(rgbToYcc(c.rgb), c.a);
}
float4 edgePixel(float4 pos, float4 weights)
{
  int2 p = int2(pos.xy);
  float4 gx = float4(0, 0, 0, 0), gy = float4(0, 0, 0, 0);
  for (int i = -1; i <= 1; ++i) {
    gx += channels(p + int2(1, i)) - channels(p + int2(-1, i));
    gy += channels(p + int2(i, 1)) - channels(p + int2(i, -1));
  }
  float4 g = sqrt(gx * gx + gy * gy);
  float e = dot(g, weights);
  float v = clamp((e - limit) * ratio, 0.0, 1.0) * texture0.Load(int3(p, 0)).a;
  return color * v;
}
