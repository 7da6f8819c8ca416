// The colour pushed away from its blurred surroundings, kept inside 0 .. alpha.
Texture2D texture0 : register(t0);
Texture2D blurBuffer : register(t1);
cbuffer constant0 : register(b0) { float level; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  float4 b = blurBuffer.Load(int3(pos.xy, 0));
  return float4(clamp(c.rgb + (c.rgb - b.rgb) * level, 0.0, c.a), c.a);
}
