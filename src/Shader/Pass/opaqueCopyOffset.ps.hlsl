// opaqueCopy reading the source at the pixel + offset (a band of an image's rows).
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  return float4(texture0.Load(int3(int2(pos.xy) + offset, 0)).rgb, 1);
}
