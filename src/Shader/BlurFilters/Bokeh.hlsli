// Lens blur: the mean of the texels under a figure mask, weighted by the mask's alpha; mask row j
// lies j + 1 rows above the first (the figure stands upright). KEEP clamps the source to the
// image, otherwise it is transparent outside; REDUCED samples a reduced image bilinearly (uv =
// pixel x ratio + offset, taps step apart). A mask that covers nothing gives the centre texel.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
Texture2D mask : register(t1);
#ifdef REDUCED
SamplerState sampler0 : register(s0);
#endif
cbuffer constant0 : register(b0)
{
  float2 offset;
  float2 step;
  float2 ratio;
  int sampleNum;
};
#ifdef REDUCED
float4 tap(float2 uv) { return texture0.SampleLevel(sampler0, uv, 0); }
#elif defined(KEEP)
float4 tap(int2 p) { return loadClamped(texture0, p); }
#else
float4 tap(int2 p) { return loadOrTransparent(texture0, p); }
#endif
float4 main(float4 pos : SV_Position) : SV_Target
{
  int n = max(sampleNum, 1);
  float4 sum = float4(0, 0, 0, 0);
  float weights = 0.0;
#ifdef REDUCED
  float2 uv = pos.xy * ratio + offset;
  for (int j = 0; j < n; ++j) {
    uv.y -= step.y;
    for (int i = 0; i < n; ++i) {
      float w = mask.Load(int3(i, j, 0)).a;
      sum += w * tap(float2(uv.x + float(i) * step.x, uv.y));
      weights += w;
    }
  }
  float4 centre = tap(pos.xy * ratio + offset + float2(float(n - 1) * 0.5 * step.x, -float(n + 1) * 0.5 * step.y));
#else
  int2 q = int2(floor(pos.xy + offset + 0.5));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float w = mask.Load(int3(i, j, 0)).a;
      sum += w * tap(q + int2(i, -1 - j));
      weights += w;
    }
  float4 centre = tap(q + int2(n / 2, -1 - n / 2));
#endif
  return weights > 0.0 ? sum / weights : centre;
}
