// Coverage of a diagonal clip with a width: a band along the line stays (or goes, when negative).
#include "LineClip.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float c = smoothstep(0.0, 1.0, (range - sign(range) * abs(lineDistance(pos))) / edgeLength);
  return float4(0, 0, 0, c);
}
