// The bright part of the frame (as brightExtract) where it differs from the base: what a camera's
// later objects drew after an earlier closing of its range bloomed the rest.
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
cbuffer constant0 : register(b0) { float threshold; float ratio; float limit; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  float4 b = texture1.Load(int3(pos.xy, 0));
  if (all(c == b))
    return float4(0, 0, 0, 0);
  float w = max(dot(c.rgb, float3(0.299, 0.587, 0.114)) - threshold, 0.0) * ratio;
  return float4(min(c.rgb * w, limit), min(w, 1.0));
}
