// The source as the colour and the coverage of a blurred ellipse as the second colour: the circle
// wipe's mask worked out per pixel instead of painted, uploaded and blurred. The edge profile is
// the (first-order) signed distance to the ellipse seen through a one-pixel box (the painter's
// antialiasing) and the blur's two boxes of widths boxA and boxB (none when boxA is 0).
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float2 center; float2 radius; float boxA; float boxB; float2 pad; };
struct Output { float4 c0 : SV_Target0; float4 c1 : SV_Target1; };

float cube(float x)
{
  x = max(x, 0.0);
  return x * x * x;
}

// P(U1 + Ua + Ub <= x) for uniform variables centred on 0 of widths 1, a and b.
float boxSumCdf(float x, float a, float b)
{
  float h = (1.0 + a + b) * 0.5;
  if (x <= -h)
    return 0.0;
  if (x >= h)
    return 1.0;
  float s = x + h;
  float sum = cube(s) - cube(s - 1.0) - cube(s - a) - cube(s - b) + cube(s - 1.0 - a) + cube(s - 1.0 - b) +
              cube(s - a - b) - cube(s - 1.0 - a - b);
  return saturate(sum / (6.0 * a * b));
}

Output main(float4 pos : SV_Position)
{
  Output o;
  o.c0 = texture0.Load(int3(pos.xy, 0));
  float coverage = 0.0;
  if (radius.x > 0.0 && radius.y > 0.0) {
    float2 q = pos.xy - center;
    float f = length(q / radius);
    float g = length(q / (radius * radius)); // f times the gradient's length
    float d = g > 0.0 ? (f - 1.0) * f / g : -min(radius.x, radius.y);
    coverage = boxA > 0.0 ? 1.0 - boxSumCdf(d, boxA, boxB) : saturate(0.5 - d);
  }
  o.c1 = float4(coverage, coverage, coverage, coverage);
  return o;
}
