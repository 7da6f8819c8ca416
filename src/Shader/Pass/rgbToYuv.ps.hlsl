Texture2D texture0 : register(t0);
cbuffer Constant : register(b0) { float4 transform[4]; float4 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 t = saturate(texture0.Load(int3(pos.xy, 0)));
  return float4(dot(transform[0], t), dot(transform[1], t), dot(transform[2], t), dot(transform[3], t)) + offset;
}
