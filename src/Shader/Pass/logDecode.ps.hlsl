Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float baseInverse; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  // The logarithm of 0 or less has no finite value: such channels give what e^1 gives.
  return float4((log(max(c.rgb, 2.718281828)) - 1.0) * baseInverse, c.a);
}
