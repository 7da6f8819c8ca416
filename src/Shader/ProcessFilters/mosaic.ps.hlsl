// Each pixel takes the mean of its block: texel trunc((pixel centre + offset) / length) of the
// block means. A length of 1 and offset 0 on y draws row r of the target from block row r (the
// rows that are then copied down their blocks).
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 offset;
  float2 blockLength;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 block = int2((pos.xy + offset) / blockLength);
  return texture0.Load(int3(block, 0));
}
