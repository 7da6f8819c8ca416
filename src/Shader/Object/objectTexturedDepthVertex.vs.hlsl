#include "Object.hlsli"
Output main(float4 position : POSITION, float2 uv : TEXUV, float vertexAlpha : COLOR)
{
  Output o;
  o.position = project(position.xyz);
  o.uv = uv;
  o.alpha = vertexAlpha * alpha;
  o.depth = o.position.z / o.position.w;
  return o;
}
