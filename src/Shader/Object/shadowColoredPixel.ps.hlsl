#include "Object.hlsli"

RWTexture2D<float2> depthBuffer : register(u0);
float4 main(ColorOutput i) : SV_Target
{
  int2 p = int2(i.position.xy);
  float a = i.color.a;
  float z = i.position.z;
  if (a < 0.5 || !(z < depthBuffer[p].x))
    discard;
  depthBuffer[p] = float2(z, z * z);
  return float4(z, z * z, z, z);
}
