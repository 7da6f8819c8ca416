// The image times saturate(2 x eroded alpha x alpha - 1).
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  float a = texture1.Load(int3(pos.xy, 0)).a;
  return c * saturate(2.0 * a * c.a - 1.0);
}
