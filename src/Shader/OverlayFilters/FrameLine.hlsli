// The frame round the object: a distance e inside the frame's rounded rectangle; the frame fills
// the outer `len` pixels, the object (moved by offset) the rest.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
#ifdef PATTERN
Texture2D pattern : register(t1);
#endif
cbuffer constant0 : register(b0)
{
  float4 color;
  float2 center;
  float2 offset;
  float2 dist;
  float radius;
  float len;
};
float4 frameColor(int2 p)
{
#ifdef PATTERN
  uint w, h;
  pattern.GetDimensions(w, h);
  return pattern.Load(int3(p.x % int(w), p.y % int(h), 0));
#else
  return color;
#endif
}
float4 frameLine(float4 pos)
{
  float2 m = dist - abs(pos.xy - center);
  float e = min(m.x, m.y);
  if (m.x < radius && m.y < radius)
    e = min(radius - length(m - radius), e);
  if (e < 0.0)
    return float4(0, 0, 0, 0);
  int2 p = int2(pos.xy);
  float4 f = frameColor(p);
  if (e < len)
    return f * min(e, 1.0);
  float t = min(e - len, 1.0);
  return loadOrTransparent(texture0, p + int2(offset)) * t + f * min(len, 1.0) * (1.0 - t);
}
