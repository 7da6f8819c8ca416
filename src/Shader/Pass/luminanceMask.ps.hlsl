SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float limitMin; float limitMax; float2 scale; };
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
  // The position stays in the signature (an unread input would be dropped from it).
  if (pos.x < 0.0)
    discard;
  float2 coord = (uv - 0.5) * scale + 0.5;
  float4 c = texture0.Sample(sampler0, coord);
  float range = limitMax - limitMin;
  float l = 1.0 - dot(c.rgb, float3(0.299, 0.587, 0.114));
  float x = range != 0.0 ? saturate((l - limitMin) / range) : (l >= limitMin ? 1.0 : 0.0);
  return float4(0, 0, 0, x * x * (3.0 - 2.0 * x));
}
