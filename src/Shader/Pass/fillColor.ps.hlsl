cbuffer Constant : register(b0) { float4 color; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  // The position stays in the signature (an unread input would be dropped from it).
  if (pos.x < 0.0)
    discard;
  return color;
}
