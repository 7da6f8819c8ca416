// Coverage of the mask placed, rotated and scaled over the image: the luminance of the sampled
// (premultiplied) mask, 0 outside it.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 offset;
  float2 inverseMaskSize;
  float angleS;
  float angleC;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  float2 uv = float2((p.x * angleC + p.y * angleS) * inverseMaskSize.x + 0.5,
                     (-p.x * angleS + p.y * angleC) * inverseMaskSize.y + 0.5);
  float4 m = texture0.Sample(sampler0, uv);
  return float4(0, 0, 0, dot(m.rgb, float3(0.299, 0.587, 0.114)));
}
