// The displacement map's constants, its four samples around a pixel and the window sampling.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
Texture2D mask : register(t1);
cbuffer constant0 : register(b0)
{
  float2 offset;          // pixel centre -> position relative to the map centre
  float2 len;             // shift scale per type
  float2 inverseMaskSize; // 1 / the map's extent
  float angleS;
  float angleC;
  int type;
};

// The map at the pixel's lower-right corner and one map texel right, down and both.
void mapSamples(float2 p, out float4 m[4])
{
  float2 q = p + 0.5;
  float2 r = float2(q.x * angleC + q.y * angleS, -q.x * angleS + q.y * angleC);
  float2 u0 = (r - 0.5) * inverseMaskSize + 0.5;
  m[0] = mask.SampleLevel(sampler0, u0, 0);
  m[1] = mask.SampleLevel(sampler0, u0 + float2(inverseMaskSize.x, 0), 0);
  m[2] = mask.SampleLevel(sampler0, u0 + float2(0, inverseMaskSize.y), 0);
  m[3] = mask.SampleLevel(sampler0, u0 + inverseMaskSize, 0);
}

// The input over the window centred at `centre` (pixels) with extent e: one filtered sample for
// a window about one pixel wide, else the mean of up to 16 x 16 samples at its cell centres.
float4 sampleWindow(float2 centre, float2 e)
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 size = float2(w, h);
  float2 a = abs(e);
  if (a.x < 1.05 && a.y < 1.05)
    return texture0.SampleLevel(sampler0, centre / size, 0);
  int nx = min(int(a.x * 0.5 + 1.5), 16);
  int ny = min(int(a.y * 0.5 + 1.5), 16);
  float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      float2 o = (float2((i + 0.5) / nx, (j + 0.5) / ny) - 0.5) * e;
      sum += texture0.SampleLevel(sampler0, (centre + o) / size, 0);
    }
  return sum / float(nx * ny);
}
