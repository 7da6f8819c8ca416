// The gradient between two colours: along a line, round, square or ridge-shaped about a centre.
cbuffer constant0 : register(b0)
{
  float4 col0;
  float4 col1;
  float2 offset;
  float2 direction;
  float range;
  int type;
};
float smooth(float t)
{
  t = clamp(t, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
// x / range, a hard step at 0 for a zero range (no 0 / 0).
float ratio(float x) { return range > 0.0 ? x / range : (x > 0.0 ? 1.0 : 0.0); }
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = pos.xy + offset;
  float d = dot(p, direction);
  float e = dot(p, float2(-direction.y, direction.x));
  float g = 0.0;
  if (type == 0)
    g = 1.0 - smooth(ratio(d + range * 0.5));
  else if (type == 1)
    g = smooth(ratio(length(p)));
  else if (type == 2)
    g = 1.0 - smooth(ratio(range - abs(d) - abs(e)));
  else if (type == 3)
    g = 1.0 - smooth(ratio(range - abs(d)));
  return col0 + (col1 - col0) * g;
}
