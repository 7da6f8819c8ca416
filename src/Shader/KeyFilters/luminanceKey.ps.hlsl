// Makes pixels transparent by their luminance. A range of 0 is a hard threshold.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  int type;
  float offset;
  float range;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  float4 p = texture0.Load(int3(pos.xy, 0));
  if (p.a < 0.001)
    return p;
  float t = dot(p.rgb / p.a, float3(0.299, 0.587, 0.114)) - offset;
  float q = range > 0.0 ? t / range : (t > 0.0 ? 1e30 : (t < 0.0 ? -1e30 : 0.0));
  float f = 0.0;
  if (type == 0) f = q + 1.0;
  else if (type == 1) f = 1.0 - q;
  else if (type == 2) f = 1.0 - abs(q);
  else if (type == 3) f = 1.0 - abs(q) >= 0.0 ? 1.0 : 0.0;
  else if (type == 4) f = abs(q);
  else if (type == 5) f = abs(q) >= 1.0 ? 1.0 : 0.0;
  return p * saturate(f);
}
