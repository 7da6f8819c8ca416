#include "Object.hlsli"
NormalOutput main(float4 position : POSITION, float4 normal : NORMAL, float2 uv : TEXUV, float vertexAlpha : COLOR)
{
  NormalOutput o;
  o.position = project(position.xyz);
  o.uv = uv;
  o.alpha = vertexAlpha * alpha;
  o.depth = o.position.z / o.position.w;
  o.normal = worldNormal(normal.xyz);
  return o;
}
