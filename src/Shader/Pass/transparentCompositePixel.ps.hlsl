Texture2D depthBuffer : register(t0);
Texture2D transparentBuffer : register(t1);
Texture2D transparentDepthBuffer : register(t2);
float4 main(float4 pos : SV_Position) : SV_Target
{
  int3 p = int3(pos.xy, 0);
  if (!(depthBuffer.Load(p).r < transparentDepthBuffer.Load(p).r))
    discard;
  return transparentBuffer.Load(p);
}
