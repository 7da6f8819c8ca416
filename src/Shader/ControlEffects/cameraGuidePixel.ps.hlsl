// A camera guide line (grid, target axes, the camera's body): its colour where no opaque object of
// the camera lies in front of it.
#include "Object.hlsli"
RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);
float4 main(ColorOutput i) : SV_Target
{
  int2 p = int2(i.position.xy);
  float D = depthBuffer[p];
  if (D > 0.0 && i.position.z < D)
    discard;
  return i.color;
}
