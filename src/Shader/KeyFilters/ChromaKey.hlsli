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
  float2 keyDirection; // the key's (U, V) at length 1; (1, 0), hue 0, for a grey key
};

// The angle of (x, y) for y >= 0, in 0 .. pi: one division and a polynomial (error below 1e-5).
float halfTurnAngle(float y, float x)
{
  float ax = abs(x);
  float a = min(y, ax) / max(max(y, ax), 1e-30);
  float a2 = a * a;
  float r = a * (0.9998660 + a2 * (-0.3302995 + a2 * (0.1801410 + a2 * (-0.0851330 + a2 * 0.0208351))));
  r = y > ax ? 1.57079633 - r : r;
  return x < 0.0 ? 3.14159265 - r : r;
}

// The map of one premultiplied pixel: x saturation distance, y z the pixel's U V, w the key weight
// (0 inside the key's ranges, 1 from 1/8 beyond them); a transparent pixel maps to 0.
float4 keyMap(float4 p)
{
  if (p.a < 0.001)
    return float4(0, 0, 0, 0);
  float3 c = p.rgb * (1.0 / p.a);
  float u = dot(c, float3(-0.169, -0.331, 0.5));
  float v = dot(c, float3(0.5, -0.419, -0.081));
  float s = sqrt(u * u + v * v);
  // The hue distance in half turns is the angle between the pixel's (U, V) and the key's; grey
  // has hue 0, |keyH| from the key's.
  float along = u * keyDirection.x + v * keyDirection.y;
  float across = abs(v * keyDirection.x - u * keyDirection.y);
  float d = s > 0.0 ? halfTurnAngle(across, along) * 0.318309886 : abs(keyH);
  float eh = max(d - lenH, 0.0);
  float es = max(abs(s - keyS) - lenS, 0.0);
  return float4(max(abs(keyS - s) / keyS, 8.0 * eh), u, v, min(8.0 * (eh + es), 1.0));
}
