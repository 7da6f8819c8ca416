SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
  // The position stays in the signature (an unread input would be dropped from it).
  if (pos.x < 0.0)
    discard;
  return texture0.Sample(sampler0, uv);
}
