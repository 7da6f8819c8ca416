Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  return float4(c.rgb * c.a, c.a);
}
