struct Output { float4 position : SV_Position; float3 view : TEXCOORD0; };
Output main(float4 position : POSITION, float4 normal : NORMAL, float2 uv : TEXCOORD, float color : COLOR)
{
  Output o;
  o.position = float4(position.xyz, 1);
  o.view = normal.xyz;
  return o;
}
