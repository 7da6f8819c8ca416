// The constants of the chroma key's passes and its key-distance map.
#include "Common.hlsli"
cbuffer constant0 : register(b0)
{
  float keyH;
  float keyS;
  float lenH;
  float lenS;
  float keyU;
  float keyV;
  int range;
  float divie;
  float correct;
  float transparent;
};

// The map of one premultiplied pixel: x saturation distance, y z the pixel's U V, w the key weight
// (0 inside the key's ranges, 1 from 1/8 beyond them); a transparent pixel maps to 0.
float4 keyMap(float4 p)
{
  if (p.a < 0.001)
    return float4(0, 0, 0, 0);
  float3 c = p.rgb / p.a;
  float u = dot(c, float3(-0.169, -0.331, 0.5));
  float v = dot(c, float3(0.5, -0.419, -0.081));
  // Grey has hue 0 (GL leaves atan(0, 0) undefined).
  float h = (u == 0.0 && v == 0.0) ? 0.0 : atan2(v, u) / 3.14159265;
  float s = sqrt(u * u + v * v);
  float dh = abs(h - keyH);
  float d = dh < 1.0 ? dh : 2.0 - dh;
  float eh = max(d - lenH, 0.0);
  float es = max(abs(s - keyS) - lenS, 0.0);
  return float4(max(abs(keyS - s) / keyS, 8.0 * eh), u, v, min(8.0 * (eh + es), 1.0));
}
