// Box passes of the light filter: the sum of 2 range + 1 texels (transparent outside) x divive,
// ending at the pixel when GROW, else centred on it; along AXIS (0 x, 1 y). ALPHA takes the alpha
// (INVERSE: one minus it) times color; otherwise all channels.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float4 color; int range; float divive; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
#ifdef GROW
  int first = -2 * range;
#else
  int first = -range;
#endif
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i <= 2 * range; ++i) {
    int2 q = p;
    q[AXIS] += first + i;
    float4 t = loadOrTransparent(texture0, q);
#ifdef ALPHA
#ifdef INVERSE
    sum += (1.0 - t.a) * color;
#else
    sum += t.a * color;
#endif
#else
    sum += t;
#endif
  }
  return sum * divive;
}
