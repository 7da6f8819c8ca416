// premultiply reading the source at the pixel + offset (a band of an image's rows).
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(int2(pos.xy) + offset, 0));
  return float4(c.rgb * c.a, c.a);
}
