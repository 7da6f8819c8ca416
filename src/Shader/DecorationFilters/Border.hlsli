// The border of the image's opaque shape: alpha summed over a disc of radius range with weights
// falling off towards its rim, its coverage smoothed; in color, or (PATTERN) in the pattern image
// tiled over the output. REDUCED samples a reduced image bilinearly (uv = pixel x ratio + offset,
// taps step apart), otherwise the image's texels (pixel + offset).
#include "Common.hlsli"
Texture2D texture0 : register(t0);
#ifdef PATTERN
Texture2D pattern : register(t1);
#endif
#ifdef REDUCED
SamplerState sampler0 : register(s0);
#endif
cbuffer constant0 : register(b0)
{
  float4 color;
  float2 offset;
  float2 step;
  float2 ratio;
  int range;
  float inverseRange;
  float limit;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float sum = 0.0;
#ifdef REDUCED
  // offset is the corner of the taps: tap (i, j) of -range..range lies at (i + range, j + range) steps.
  float2 uv = pos.xy * ratio + offset;
  for (int j = -range; j <= range; ++j)
    for (int i = -range; i <= range; ++i) {
      float w = 1.0 - min((sqrt(float(i * i + j * j)) - 0.5) * inverseRange, 1.0);
      sum += w * texture0.SampleLevel(sampler0, uv + float2(i + range, j + range) * step, 0).a;
    }
#else
  int2 q = int2(pos.xy) + int2(offset);
  for (int j = -range; j <= range; ++j)
    for (int i = -range; i <= range; ++i) {
      float w = 1.0 - min((sqrt(float(i * i + j * j)) - 1.0) * inverseRange, 1.0);
      sum += w * loadOrTransparent(texture0, q + int2(i, j)).a;
    }
#endif
  float t = saturate(sum / max(limit, 1.0));
  float s = t * t * (3.0 - 2.0 * t);
#ifdef PATTERN
  uint pw, ph;
  pattern.GetDimensions(pw, ph);
  int2 p = int2(pos.xy);
  return s * pattern.Load(int3(p.x % int(max(pw, 1u)), p.y % int(max(ph, 1u)), 0));
#else
  return color * s;
#endif
}
