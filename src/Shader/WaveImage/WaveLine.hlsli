// The waveform's line and its soft edges, from the samples of a column and its neighbours.
#ifndef TAVRIN2_WAVE_LINE_HLSLI
#define TAVRIN2_WAVE_LINE_HLSLI
#include "WaveImage/WaveImage.hlsli"

// The row of a sample: silence at the middle row, positive values above it.
int rowOf(float s) { return int(floor(float(res.y) * (s * vol + 0.5))); }

float4 waveAt(float2 pos)
{
  Cell c = cellOf(pos, rowsFromBottom(pos));
  if (c.gap)
    return float4(0, 0, 0, 0);
  int h0 = rowOf(dataAt(c.i - 1));
  int h1 = rowOf(dataAt(c.i));
  int h2 = rowOf(dataAt(c.i + 1));
  int h3 = rowOf(dataAt(c.i + 2));
  // The line from this column's sample to the next one's, one row thicker at the top.
  int lo = min(h1, h2);
  int hi = max(h1, h2) + 1;
  if (c.j >= lo && c.j <= hi)
    return color;
  // A soft edge towards the rows of the neighbouring columns: full next to the line, fading to
  // nothing at the neighbour's row; nothing beyond it.
  int below = min(lo, min(h0, h3));
  int above = max(hi, max(h0, h3) + 1);
  float coverage = 0.0;
  if (c.j < lo && c.j >= below)
    coverage = 1.0 - float(lo - c.j) / float(lo - below + 1);
  else if (c.j > hi && c.j <= above)
    coverage = 1.0 - float(c.j - hi) / float(above - hi + 1);
  return color * coverage;
}

#ifdef WAVE_FLAT_CONSTANTS
float4 main(WaveConstants k) : SV_Target
{
  takeConstants(k);
  return waveAt(k.position.xy);
}
#else
float4 main(float4 pos : SV_Position) : SV_Target { return waveAt(pos.xy); }
#endif

#endif
