Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float threshold; float ratio; float limit; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 c = texture0.Load(int3(pos.xy, 0));
  float w = max(dot(c.rgb, float3(0.299, 0.587, 0.114)) - threshold, 0.0) * ratio;
  return float4(min(c.rgb * w, limit), min(w, 1.0));
}
