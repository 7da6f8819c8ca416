// ノイズ: the image multiplied by the noise's coverage, shaped by the type and cut at the threshold.
// One shader per kind of shaping (the rasterizer runs both sides of a branch): the lattice shaders
// take six octaves of lattice value noise over the frame's table (noiseLayers); type 3 samples the
// shuffled table. The depth of every octave is the same at all pixels, so its layers and weight
// come from the drawing code and the two layers are mixed once per frame in that table; the cosine
// weights across a cell are a polynomial.
#ifndef TAVRIN2_NOISE_HLSLI
#define TAVRIN2_NOISE_HLSLI
#ifdef NOISE_IN_PLACE
// The image is a copy already in the target: its pixel is read from there (framebuffer fetch).
// The table's texels are image loads, which the rasterizer's code does in place, where it calls a
// function for every sample (and keeps the pass's values on the stack across the call); the
// constants come from noiseVertex as flat inputs, read once per block of pixels where a
// constant-buffer value is read for every pixel.
#define NOISE_TABLE_IMAGE
#define NOISE_FLAT_CONSTANTS
// 32-bit float, as the name tells the shader loader.
RWTexture2D<float4> noiseTableF32 : register(u0);
[[vk::input_attachment_index(0)]] SubpassInput<float4> frame : register(t1);
#else
SamplerState sampler0 : register(s0);
Texture2D noise : register(t0);
Texture2D texture0 : register(t1);
#endif
#ifdef NOISE_FLAT_CONSTANTS
#include "ProcessFilters/NoiseInput.hlsli"
static float2 offset;
static float2 cycle;
static float2 octaveStep;
static int type;
static int keepAlpha;
static float level;
static float limit;
static float limitRatio;
void takeConstants(NoiseInput k)
{
  offset = k.place.xy;
  cycle = k.place.zw;
  octaveStep = k.shape.xy;
  level = k.shape.z;
  limit = k.shape.w;
  limitRatio = k.limitRatio;
  type = k.mode.x;
  keepAlpha = k.mode.y;
}
#else
cbuffer constant0 : register(b0)
{
#include "ProcessFilters/NoiseConstants.hlsli"
};
#endif
static const float PI = 3.14159265;

// (1 - cos(pi f)) / 2 for f in [0, 1]: 0.5 + sin(pi t) / 2 with t = f - 0.5, odd series to t^9
// (error below 4e-6).
float2 cellWeight(float2 f)
{
  float2 t = f - 0.5;
  float2 t2 = t * t;
  float2 s = t * (3.14159265 + t2 * (-5.16771278 + t2 * (2.55016404 + t2 * (-0.59926453 + t2 * 0.08214589))));
  return 0.5 + 0.5 * s;
}

// Octave o of the lattice at q: the frame's table (noiseLayers) holds in row block o each cell
// with its right, lower and lower-right neighbours in its four channels, the two depth layers
// already mixed.
float valueNoise(float2 q, int o)
{
  float2 b = floor(q);
  float2 w = cellWeight(q - b);
  int2 c = int2(b) & 255;
#if defined(NOISE_TABLE_IMAGE)
  float4 k = noiseTableF32[int2(c.x, c.y + 256 * o)];
#elif defined(NOISE_TABLE_SAMPLED)
  // A point sample at the texel's centre (sampler0 nearest, bound by the drawing code): the
  // rasterizer's sampling at level 0 costs less than its texel load, and gives the same texel.
  float4 k = noise.SampleLevel(sampler0, (float2(c.x, c.y + 256 * o) + 0.5) * float2(1.0 / 256.0, 1.0 / 1536.0), 0);
#else
  float4 k = noise.Load(int3(c.x, c.y + 256 * o, 0));
#endif
  return lerp(lerp(k.x, k.y, w.x), lerp(k.z, k.w, w.x), w.y);
}
float octave(inout float2 q, float a, bool absolute, int o)
{
  float v = valueNoise(q, o);
  q = q * 0.5 + octaveStep;
  return a * 0.5 + (absolute ? abs(v) : v);
}
// The six octaves at p (a, summed with |v| for types 1, 2 and 4).
float latticeSum(float2 p)
{
  float2 q = p;
  bool absolute = type == 1 || type == 2 || type == 4;
  float a = octave(q, 0.0, absolute, 0);
  a = octave(q, a, absolute, 1);
  a = octave(q, a, absolute, 2);
  a = octave(q, a, absolute, 3);
  a = octave(q, a, absolute, 4);
  return octave(q, a, absolute, 5);
}
float2 noisePoint(float4 pos) { return trunc(pos.xy) * cycle + offset; }
// The pixel times the coverage n (clamped to 0..1 here): alpha and colour, or the colour only.
float4 applyNoise(float4 pos, float n)
{
  n = clamp(n, 0.0, 1.0);
  float alpha = level > 1.0 ? (2.0 - level) * n : (n - 1.0) * level + 1.0;
#ifdef NOISE_IN_PLACE
  float4 c = frame.SubpassLoad();
#else
  float4 c = texture0.Load(int3(pos.xy, 0));
#endif
  return keepAlpha != 0 ? float4(c.rgb * alpha, c.a) : c * alpha;
}
#endif
