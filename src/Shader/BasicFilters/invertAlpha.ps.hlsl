// Alpha 1 - a on the straight colour; what was transparent becomes opaque white.
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  if (c.a < 0.001)
    return float4(1, 1, 1, 1);
  float a = saturate(1.0 - c.a);
  return float4(c.rgb / c.a * a, a);
}
