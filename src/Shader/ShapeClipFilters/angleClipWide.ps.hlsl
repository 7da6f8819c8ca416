// Coverage of a fan clip of 180 degrees or more: what lies on the negative side of either edge goes.
#include "AngleClip.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float3 q = fanProjections(pos);
  float c = smoothstep(0.0, 1.0, (min(q.x, q.y) + range) / (2.0 * range)) *
            smoothstep(0.0, 1.0, (q.z + limit) / limit);
  return float4(0, 0, 0, c);
}
