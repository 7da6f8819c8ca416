// The cells of the waveform image: the image is divided into res.x x res.y cells; a pixel's
// column i is counted from the left, its row j from the bottom edge (the rows grow upwards), and
// (f.x, f.y) is its place inside the cell, -0.5 .. 0.5 from the cell's centre.
#ifndef TAVRIN2_WAVE_IMAGE_HLSLI
#define TAVRIN2_WAVE_IMAGE_HLSLI
#include "Common.hlsli"

Texture2D texture0 : register(t0);

// The constants as flat outputs of waveImageVertex: the rasterizer reads a flat input once per
// block of pixels, a constant-buffer value for every pixel.
struct WaveConstants {
  float4 position : SV_Position;
  nointerpolation float4 color : COLOR0;
  nointerpolation int4 sizeRes : SIZERES; // size, res
  nointerpolation float4 padVol : PADVOL; // pad, vol, texel
};

#ifdef WAVE_FLAT_CONSTANTS
// Set from the pass's inputs before anything below reads them.
static float4 color;
static int2 size;
static int2 res;
static float2 pad;
static float vol;
static float texel;
void takeConstants(WaveConstants k)
{
  color = k.color;
  size = k.sizeRes.xy;
  res = k.sizeRes.zw;
  pad = k.padVol.xy;
  vol = k.padVol.z;
  texel = k.padVol.w;
}
#else
cbuffer constant0 : register(b0)
{
  float4 color;
  int2 size;
  int2 res;
  float2 pad;
  float vol;
  float texel; // 1 / the data row's width
};
#endif

// One value of the data row; indices past either end take the end's value.
#ifdef WAVE_DATA_SAMPLED
// A point sample at the texel's centre (sampler0 nearest, clamped to the edge, bound by the
// drawing code): the rasterizer's sampling at level 0 costs less than its texel load and gives the
// same texel, the ends' texels past either end.
SamplerState sampler0 : register(s0);
float dataAt(int i) { return texture0.SampleLevel(sampler0, float2((float(i) + 0.5) * texel, 0.5), 0).r; }
#else
float dataAt(int i) { return loadClamped(texture0, int2(i, 0)).r; }
#endif

struct Cell {
  int i;
  int j;
  bool gap; // in the space between cells (everything with a pad of 0)
};

Cell cellOf(float2 pos, float v)
{
  Cell c;
  float u = pos.x * float(res.x) / float(max(size.x, 1));
  c.i = int(floor(u));
  c.j = int(floor(v));
  float fx = u - floor(u) - 0.5;
  float fy = v - floor(v) - 0.5;
  c.gap = pad.x <= 0.0 || pad.y <= 0.0 || abs(fx) > pad.x || abs(fy) > pad.y;
  return c;
}

// Rows counted from the bottom edge.
float rowsFromBottom(float2 pos) { return (float(size.y) - pos.y) * float(res.y) / float(max(size.y, 1)); }

#endif
