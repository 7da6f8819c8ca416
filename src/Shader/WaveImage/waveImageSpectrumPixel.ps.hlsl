#include "WaveImage/WaveImage.hlsli"

// Bars from the bottom edge: a cell is lit below the band's height.
float4 main(float4 pos : SV_Position) : SV_Target
{
  Cell c = cellOf(pos.xy, rowsFromBottom(pos.xy));
  if (c.gap)
    return float4(0, 0, 0, 0);
  int bar = int(floor(float(res.y) * dataAt(c.i) * vol));
  return c.j < bar ? color : float4(0, 0, 0, 0);
}
