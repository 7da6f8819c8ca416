// Coverage of a diagonal clip without width: the side the normal points to stays.
#include "LineClip.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float c = smoothstep(0.0, 1.0, (lineDistance(pos) + edgeLength * 0.5) / edgeLength);
  return float4(0, 0, 0, c);
}
