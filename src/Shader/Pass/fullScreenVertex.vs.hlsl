float4 main(float4 position : POSITION) : SV_Position
{
  return float4(position.xyz, 1);
}
