Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  // A transparent pixel stays transparent black instead of dividing by zero.
  return c.a > 0.0 ? float4(c.rgb / c.a, c.a) : float4(0, 0, 0, 0);
}
