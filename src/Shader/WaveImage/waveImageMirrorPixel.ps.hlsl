#include "WaveImage/WaveImage.hlsli"

// Bars from the horizontal centre line outwards, up and down: the centre row is always lit.
float4 main(float4 pos : SV_Position) : SV_Target
{
  float v = float(res.y) * abs(float(size.y) - 2.0 * pos.y) / float(max(size.y, 1));
  Cell c = cellOf(pos.xy, v);
  if (c.gap)
    return float4(0, 0, 0, 0);
  int bar = int(floor(float(res.y) * dataAt(c.i) * vol));
  return c.j <= bar ? color : float4(0, 0, 0, 0);
}
