// The object pixel shaders in one body: OBJECT_TEXTURED (else coloured), OBJECT_DEPTH, OBJECT_NORMAL;
// OBJECT_SINGLE_SAMPLE for images the drawing code found magnified everywhere, where one filtered
// sample per pixel is what the footprint test would choose anyway; OBJECT_GRID for draws whose
// footprint is the same at every pixel (an affine placement), with the sample counts the footprint
// test would choose given by the drawing code; OBJECT_BLEND_NONE for draws of
// blend mode 0 (the drawing code knows the mode), without the other modes' code, which the
// software rasterizer would otherwise run masked for every pixel; OBJECT_BLEND_ADD likewise for
// blend mode 1, and OBJECT_BLEND_MODE (the mode's number) for one of the others; OBJECT_OVER_CLEAR
// (with OBJECT_BLEND_NONE or OBJECT_BLEND_ADD) for draws of mode 0 or 1 onto pixels that still hold
// the transparent clear, drawn without blending: the shader works the mode and the blend out itself
// over the clear's `under`, so the bits are the same (the sign of a zero included). With OBJECT_DEPTH only OBJECT_SINGLE_SAMPLE,
// OBJECT_BLEND_NONE and OBJECT_SAMPLES_X / OBJECT_SAMPLES_Y are made: the per-pixel footprint with
// the sample counts the drawing code found the same at every pixel of a perspective draw (2 x 2,
// no pixel taking the one-sample branch), so the loop is unrolled, and OBJECT_MULTIPLE_SAMPLES: the
// per-pixel test without its one-sample branch, for draws where no pixel takes it.
// OBJECT_TARGET_FETCH (with OBJECT_BLEND_ADD, in shaders named ...InPlace) reads the frame's pixel
// from the target itself instead of from a copy of the frame.
#include "Object.hlsli"

#ifdef OBJECT_TEXTURED
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
#endif
#ifdef OBJECT_TARGET_FETCH
[[vk::input_attachment_index(0)]] SubpassInput<float4> frameTarget : register(t1);
#define FRAME_PIXEL(p) frameTarget.SubpassLoad()
#else
Texture2D frameBuffer : register(t1);
#define FRAME_PIXEL(p) frameBuffer.Load(int3(p, 0))
#endif
#ifdef OBJECT_DEPTH
RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);
#endif
#ifdef OBJECT_NORMAL
RWTexture2D<float4> normalBuffer : register(u4);
RWTexture2D<float4> normalTransparentBuffer : register(u5);
#endif

#if defined(OBJECT_TEXTURED) && defined(OBJECT_NORMAL)
#define INPUT NormalOutput
#elif defined(OBJECT_TEXTURED)
#define INPUT Output
#elif defined(OBJECT_NORMAL)
#define INPUT ColorNormalOutput
#else
#define INPUT ColorOutput
#endif

#if defined(OBJECT_TEXTURED) && !defined(OBJECT_SINGLE_SAMPLE) && !defined(OBJECT_GRID)
#define OBJECT_FOOTPRINT
// Texels per pixel along the image's axes, from the differences between neighbouring pixels.
float2 uvFootprint(INPUT i, out float2 size)
{
  uint w, h;
  texture0.GetDimensions(w, h);
  size = float2(w, h);
  float2 dx = ddx(i.uv) * size, dy = ddy(i.uv) * size;
  return float2(max(abs(dx.x), abs(dy.x)), max(abs(dx.y), abs(dy.y)));
}
#endif

// The footprint and the image size are taken before any pixel is discarded (the differences need
// the neighbours); the other samplings ignore them.
float4 sourceColor(INPUT i, float2 footprint, float2 size, out float opacity)
{
#ifdef OBJECT_TEXTURED
#if defined(OBJECT_SINGLE_SAMPLE)
  opacity = i.alpha;
  return texture0.SampleLevel(sampler0, i.uv, 0);
#elif defined(OBJECT_MULTIPLE_SAMPLES)
  opacity = i.alpha;
  return sampleFootprintMultiple(texture0, sampler0, i.uv, footprint, 1.0 / size);
#elif defined(OBJECT_SAMPLES_X)
  opacity = i.alpha;
  return sampleFootprintCounts(texture0, sampler0, i.uv, footprint, 1.0 / size, OBJECT_SAMPLES_X, OBJECT_SAMPLES_Y);
#elif defined(OBJECT_GRID)
  opacity = i.alpha;
  return sampleGrid(texture0, sampler0, i.uv, samplesX, samplesY, float2(spreadX, spreadY));
#else
  opacity = i.alpha;
  return sampleFootprint(texture0, sampler0, i.uv, footprint, 1.0 / size);
#endif
#else
  opacity = 1.0;
  return i.color;
#endif
}

float4 main(INPUT i, bool front : SV_IsFrontFace) : SV_Target
{
  int2 p = int2(i.position.xy);
  float2 size = float2(1, 1), footprint = float2(0, 0);
#ifdef OBJECT_FOOTPRINT
  footprint = uvFootprint(i, size);
#endif
#ifdef OBJECT_DEPTH
  // The depth test comes before the colour: a pixel hidden by what is drawn samples nothing (the
  // camera draws its opaque objects nearest first).
  float z = i.position.z;
  float D = depthBuffer[p];
  float f = 1.0;
  if (D > 0.0) {
    f = 51.2 * (z - D) / (D * z) + 0.5;
    if (f <= 0.0)
      discard;
  }
#endif
  float opacity;
  float4 s = sourceColor(i, footprint, size, opacity);
#if defined(OBJECT_OVER_CLEAR)
  // What the blend (one, one minus source alpha) gives over the clear: under is a constant 0 that
  // the compiler cannot fold away.
#ifdef OBJECT_BLEND_ADD
  if (s.a < 0.001)
    discard;
  float4 c = blendMode(s, float4(under, under, under, under), 1, opacity);
#else
  float4 c = s * opacity;
#endif
  return c + under * (1.0 - c.a);
#elif defined(OBJECT_BLEND_NONE) && !defined(OBJECT_DEPTH)
  return s * opacity;
#elif defined(OBJECT_BLEND_ADD)
  if (s.a < 0.001)
    discard;
  return blendMode(s, FRAME_PIXEL(p), 1, opacity);
#elif defined(OBJECT_BLEND_MODE)
  if (s.a < 0.001)
    discard;
  return blendMode(s, frameBuffer.Load(int3(p, 0)), OBJECT_BLEND_MODE, opacity);
#elif !defined(OBJECT_DEPTH)
  if (blend == 0)
    return s * opacity;
  if (s.a < 0.001)
    discard;
  return blendMode(s, frameBuffer.Load(int3(p, 0)), blend, opacity);
#else
  float T = transparentDepthBuffer[p];
  float4 c;
#ifdef OBJECT_BLEND_NONE
  c = s * opacity;
#else
  if (blend == 0) {
    c = s * opacity;
  } else {
    if (s.a < 0.001)
      discard;
    float4 d = frameBuffer.Load(int3(p, 0));
    if (T < D) {
      float4 t = transparentBuffer[p];
      d = t * (1.0 - d.a) + d;
    }
    c = blendMode(s, d, blend, opacity);
  }
#endif
  if (f < 1.0)
    return f * c;
#ifdef OBJECT_NORMAL
  float4 n = float4(front ? i.normal.xyz : -i.normal.xyz, i.normal.w);
#endif
  if (c.a < 0.99) {
    if (c.a < 0.001)
      discard;
    float4 t = transparentBuffer[p];
    if (z >= T) {
      transparentDepthBuffer[p] = z;
      transparentBuffer[p] = t * (1.0 - c.a) + c;
#ifdef OBJECT_NORMAL
      if (c.a >= (1.0 - c.a) * t.a)
        normalTransparentBuffer[p] = n;
#endif
    } else {
      transparentBuffer[p] = c * (1.0 - t.a) + t;
#ifdef OBJECT_NORMAL
      if (t.a < (1.0 - t.a) * c.a)
        normalTransparentBuffer[p] = n;
#endif
    }
    discard;
  }
  if (T < z) {
    transparentDepthBuffer[p] = z;
    transparentBuffer[p] = float4(0, 0, 0, 0);
#ifdef OBJECT_NORMAL
    normalTransparentBuffer[p] = float4(0, 0, 0, -1);
#endif
  }
  depthBuffer[p] = z;
#ifdef OBJECT_NORMAL
  normalBuffer[p] = n;
#endif
  return c;
#endif
}
