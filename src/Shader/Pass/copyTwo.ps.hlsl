Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
struct Output { float4 c0 : SV_Target0; float4 c1 : SV_Target1; };
Output main(float4 pos : SV_Position)
{
  Output o;
  o.c0 = texture0.Load(int3(pos.xy, 0));
  o.c1 = texture1.Load(int3(pos.xy, 0));
  return o;
}
