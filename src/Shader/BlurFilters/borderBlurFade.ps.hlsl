// Fades the image out towards its rectangle with round corners over range (x, y) pixels.
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 range; float2 divive; };
float fadeOf(float d, int r)
{
  // A radius of 0 fades nothing on that axis (d / 0 would saturate to 1).
  if (r <= 0)
    return 0.0;
  float t = saturate(d / float(r));
  return 1.0 - t * t * (3.0 - 2.0 * t);
}
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float dx = min(pos.x, float(w) - pos.x);
  float dy = min(pos.y, float(h) - pos.y);
  float fx = fadeOf(dx, range.x), fy = fadeOf(dy, range.y);
  float factor = max(0.0, 1.0 - sqrt(fx * fx + fy * fy));
  return texture0.Load(int3(pos.xy, 0)) * factor;
}
