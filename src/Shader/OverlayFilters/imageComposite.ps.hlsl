// The picture scaled and placed over the object: the colour (modes 0 to 2), or its luminance in
// every channel (modes 3 and 4, which replace or multiply the object's alpha by it).
#include "Common.hlsli"
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 scale;
  float2 offset;
  int type;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 size = float2(w, h);
  float2 uv = (pos.xy * scale + offset) / size;
  float4 c = sampleFootprint(texture0, sampler0, uv, abs(scale), 1.0 / size);
  if (type == 3 || type == 4) {
    float y = dot(c.rgb, float3(0.299, 0.587, 0.114));
    return float4(y, y, y, y);
  }
  return c;
}
