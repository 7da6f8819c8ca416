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
  float pad;
  float hueCos;
  float hueSin;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  if (p.a < 0.001)
    return p;
  float3 c = p.rgb * (1.0 / p.a);
  if (processYUV != 0) {
    float3 y = rgbToYcc(c);
    float2 uv = float2(y.y * hueCos - y.z * hueSin, y.y * hueSin + y.z * hueCos);
    c = yccToRgb(float3(y.x * luminance, uv * chroma));
  }
  c = c * contrast + brightness;
  if (processSaturate != 0)
    c = saturate(c);
  return float4(c * p.a, p.a);
}
