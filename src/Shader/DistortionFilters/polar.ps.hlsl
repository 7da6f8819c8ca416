// The image wrapped into a disc of radius rsize: its columns run round the circle, its rows out
// from radius offset * rsize / (height + offset) to the rim.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float rsize;
  float centerOffset;
  float pix;
  float pia;
  float pio;
  float kx;
  float ky;
};
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 size = float2(w, h);
  float2 d = pos.xy - float2(rsize, rsize);
  float r = length(d);
  float phi = atan2(d.y, d.x);
  float u = ((rsize - r) * pia + pix - phi) * kx;
  u = u - floor(u / size.x) * size.x;
  float v = r * ky - centerOffset;
  if (v < 0.0 || v > size.y)
    return float4(0, 0, 0, 0);
  float s = kx / max(r, 1.0) * 1.41421356 + pio;
  if (s < 1.05)
    return texture0.SampleLevel(sampler0, float2(u, v) / size, 0);
  int n = 2 * min(int(s * 0.5 + 1.5), 16);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i < n; ++i)
    sum += texture0.SampleLevel(sampler0, float2(u + ((i + 0.5) / n - 0.5) * s, v) / size, 0);
  return sum / float(n);
}
