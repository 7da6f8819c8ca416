// Shared helpers of the built-in shaders.
#ifndef TAVRIN2_COMMON_HLSLI
#define TAVRIN2_COMMON_HLSLI

// A texel load that is transparent outside the texture (GL leaves such loads undefined).
float4 loadOrTransparent(Texture2D t, int2 p)
{
  uint w, h;
  t.GetDimensions(w, h);
  if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h))
    return float4(0, 0, 0, 0);
  return t.Load(int3(p, 0));
}

float4 loadClamped(Texture2D t, int2 p)
{
  uint w, h;
  t.GetDimensions(w, h);
  return t.Load(int3(clamp(p, int2(0, 0), int2(int(w) - 1, int(h) - 1)), 0));
}

// Mean of step texels along one axis (0 x, 1 y) from p * step + offset, the edges clamped.
float4 boxAverage(Texture2D t, int2 p, int axis, int step, int offset)
{
  int n = max(step, 1);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i < n; ++i) {
    int2 q = p;
    q[axis] = p[axis] * n + offset + i;
    sum += loadClamped(t, q);
  }
  return sum / float(n);
}

// a / b, 0 where b is 0 (no NaN or infinity reaches an image).
float4 safeDivide(float4 a, float b) { return b != 0.0 ? a / b : float4(0, 0, 0, 0); }

float3 rgbToYcc(float3 c)
{
  return float3(dot(c, float3(0.299, 0.587, 0.114)), dot(c, float3(-0.169, -0.331, 0.5)), dot(c, float3(0.5, -0.419, -0.081)));
}
float3 yccToRgb(float3 y)
{
  return float3(y.x + 1.402 * y.z, y.x - 0.344 * y.y - 0.714 * y.z, y.x + 1.772 * y.y);
}

// Blend modes of composition: s source and d destination (premultiplied), alpha the opacity.
float4 blendMode(float4 s, float4 d, int mode, float alpha)
{
  if (mode >= 20 && mode <= 23) {
    if (mode == 20) {
      float a = min(s.a * alpha + d.a, 1.0);
      return a * safeDivide(s * alpha + d, s.a * alpha + d.a);
    }
    if (mode == 21) {
      float a = min(s.a * alpha + d.a, 1.0);
      float4 m = d * (1.0 - s.a * alpha) + s * alpha;
      return a * safeDivide(m, m.a);
    }
    if (mode == 22) {
      float a = max(d.a, s.a * alpha);
      float4 m = s * alpha + d;
      return a * safeDivide(m, m.a);
    }
    float a = max(d.a - s.a * alpha, 0.0);
    return a * safeDivide(d, d.a);
  }
  float3 c = s.rgb;
  float3 sd = s.a * d.rgb;
  if (mode == 1) c = d.rgb * s.a + s.rgb;
  else if (mode == 2) c = d.rgb * s.a - s.rgb;
  else if (mode == 3) c = d.rgb * s.rgb;
  else if (mode == 4) c = d.rgb * (s.a - s.rgb) + s.rgb;
  else if (mode == 5) {
    float3 lo = 2.0 * d.rgb * s.rgb;
    float3 hi = 2.0 * (d.rgb * (s.a - s.rgb) + s.rgb) - s.a;
    c = float3(d.r < 0.5 ? lo.r : hi.r, d.g < 0.5 ? lo.g : hi.g, d.b < 0.5 ? lo.b : hi.b);
  }
  else if (mode == 6) c = max(s.rgb, sd);
  else if (mode == 7) c = min(s.rgb, sd);
  else if (mode == 8) c = yccToRgb(float3(rgbToYcc(s.rgb).x, rgbToYcc(sd).yz));
  else if (mode == 9) c = yccToRgb(float3(rgbToYcc(sd).x, rgbToYcc(s.rgb).yz));
  else if (mode == 10) c = clamp(d.rgb * s.a + s.rgb - s.a, 0.0, s.a);
  else if (mode == 11) c = clamp(d.rgb * s.a + 2.0 * s.rgb - s.a, 0.0, s.a);
  else if (mode == 12) c = abs(d.rgb * s.a - s.rgb);
  return float4(c, s.a) * alpha;
}

// Footprint-adaptive sampling: one filtered sample below 1.05 texels, else n x m samples averaged
// over the footprint (at most 16 x 16).
float4 sampleFootprint(Texture2D t, SamplerState s, float2 uv, float2 footprint, float2 texel)
{
  if (footprint.x < 1.05 && footprint.y < 1.05)
    return t.SampleLevel(s, uv, 0);
  int n = clamp(int(footprint.x * 0.5 + 1.5), 1, 16);
  int m = clamp(int(footprint.y * 0.5 + 1.5), 1, 16);
  float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      float2 o = (float2((i + 0.5) / n, (j + 0.5) / m) - 0.5) * footprint * texel;
      sum += t.SampleLevel(s, uv + o, 0);
    }
  return sum / float(n * m);
}

// sampleFootprint for a draw none of whose pixels takes one sample: the same loop.
float4 sampleFootprintMultiple(Texture2D t, SamplerState s, float2 uv, float2 footprint, float2 texel)
{
  int n = clamp(int(footprint.x * 0.5 + 1.5), 1, 16);
  int m = clamp(int(footprint.y * 0.5 + 1.5), 1, 16);
  float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      float2 o = (float2((i + 0.5) / n, (j + 0.5) / m) - 0.5) * footprint * texel;
      sum += t.SampleLevel(s, uv + o, 0);
    }
  return sum / float(n * m);
}

// sampleFootprint for a draw whose every pixel takes n x m samples (the drawing code found the
// counts the same at every pixel, and none that takes one sample): the same samples and sum.
float4 sampleFootprintCounts(Texture2D t, SamplerState s, float2 uv, float2 footprint, float2 texel, int n, int m)
{
  // Kept exact, as the sum of the loop with counts unknown to the compiler is: 0 + the first sample.
  precise float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      float2 o = (float2((i + 0.5) / n, (j + 0.5) / m) - 0.5) * footprint * texel;
      sum += t.SampleLevel(s, uv + o, 0);
    }
  return sum / float(n * m);
}

// The same n x m samples with the counts and the footprint (here in uv units) fixed for the draw.
float4 sampleGrid(Texture2D t, SamplerState s, float2 uv, int n, int m, float2 spread)
{
  float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      float2 o = (float2((i + 0.5) / n, (j + 0.5) / m) - 0.5) * spread;
      sum += t.SampleLevel(s, uv + o, 0);
    }
  return sum / float(n * m);
}

#endif
