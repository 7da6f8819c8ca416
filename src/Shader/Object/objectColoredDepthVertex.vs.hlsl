#include "Object.hlsli"
ColorOutput main(float4 position : POSITION, float4 color : COLOR)
{
  ColorOutput o;
  o.position = project(position.xyz);
  o.color = float4(color.rgb * color.a, color.a) * alpha;
  o.depth = o.position.z / o.position.w;
  return o;
}
