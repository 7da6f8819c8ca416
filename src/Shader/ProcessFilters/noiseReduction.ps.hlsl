// Pulls each colour towards the neighbours that differ from it by less than about twice the
// limit (a tent of the difference), weighted by the smaller alpha; alpha is kept.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  int range;
  float level;
  float limit;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  float4 c = texture0.Load(int3(p, 0));
  if (c.a < 0.001)
    return c;
  float3 sum = float3(0, 0, 0);
  for (int y = -range; y <= range; ++y)
    for (int x = -range; x <= range; ++x) {
      float4 n = loadOrTransparent(texture0, p + int2(x, y));
      float3 d = n.rgb - c.rgb;
      float3 a = abs(d);
      float3 g = max(a - 2.0 * max(a - limit, 0.0), 0.0);
      g = min(g, min(c.a, n.a));
      sum += sign(d) * g;
    }
  return float4(c.rgb + sum * level, c.a);
}
