#include "Object.hlsli"
cbuffer lightConstant : register(b1) { float4 lightProjection[4]; };
float4 lightProject(float3 p)
{
  float4 v = float4(p, 1);
  return float4(dot(v, lightProjection[0]), dot(v, lightProjection[1]), dot(v, lightProjection[2]), dot(v, lightProjection[3]));
}
Output main(float4 position : POSITION, float2 uv : TEXUV, float vertexAlpha : COLOR)
{
  Output o;
  o.position = lightProject(position.xyz);
  o.uv = uv;
  o.alpha = vertexAlpha * alpha;
  o.depth = o.position.z / o.position.w;
  return o;
}
