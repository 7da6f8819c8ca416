// Coverage of a fan clip under 180 degrees: the wedge where both edges' sides are negative goes.
#include "AngleClip.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float3 q = fanProjections(pos);
  float c = 1.0 - smoothstep(0.0, 1.0, (range - max(q.x, q.y)) / (2.0 * range)) *
                      smoothstep(0.0, 1.0, (limit - q.z) / limit);
  return float4(0, 0, 0, c);
}
