// Brightness, contrast, hue, luminance and saturation on the straight colour.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float brightness;
  float contrast;
  float hue;
  float luminance;
  float chroma;
  int processSaturate;
  int processYUV;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  if (p.a < 0.001)
    return p;
  float3 c = p.rgb / p.a;
  if (processYUV != 0) {
    float3 y = rgbToYcc(c);
    float ch = cos(hue), sh = sin(hue);
    float2 uv = float2(y.y * ch - y.z * sh, y.y * sh + y.z * ch);
    c = yccToRgb(float3(y.x * luminance, uv * chroma));
  }
  c = c * contrast + brightness;
  if (processSaturate != 0)
    c = saturate(c);
  return float4(c * p.a, p.a);
}
