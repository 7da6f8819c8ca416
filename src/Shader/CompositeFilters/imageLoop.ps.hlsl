// The image repeated: uv = pixel centre / image size + offset, through a wrapping sampler.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 inverseSize;
  float2 offset;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  return texture0.Sample(sampler0, pos.xy * inverseSize + offset);
}
