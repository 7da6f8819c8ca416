#include "Object.hlsli"
ColorNormalOutput main(float4 position : POSITION, float4 normal : NORMAL, float4 color : COLOR)
{
  ColorNormalOutput o;
  o.position = project(position.xyz);
  o.color = float4(color.rgb * color.a, color.a) * alpha;
  o.depth = o.position.z / o.position.w;
  o.normal = worldNormal(normal.xyz);
  return o;
}
