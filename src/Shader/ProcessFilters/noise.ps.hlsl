// Black with the noise's coverage in alpha: six octaves of lattice value noise over the smooth
// noise table (or the shuffled table, sampled, for type 3), shaped by the type and cut at the
// threshold.
SamplerState sampler0 : register(s0);
Texture2D noise : register(t0);
cbuffer constant0 : register(b0)
{
  float3 octaveStep;
  int type;
  float2 offset;
  float2 cycle;
  float accelerate;
  float level;
  float limit;
  float limitRatio;
};
static const float PI = 3.14159265;

float cell(int i, int j)
{
  return noise.Load(int3(i & 255, j & 255, 0)).r;
}
// Lattice value noise: the table at (i + 79k, j + 79k) and its neighbours, cosine-weighted.
float valueNoise(float3 q)
{
  float3 b = floor(q);
  float3 f = q - b;
  float3 w = (1.0 - cos(PI * f)) * 0.5;
  int i = int(b.x), j = int(b.y), k = int(b.z);
  float layer[2];
  for (int l = 0; l < 2; ++l) {
    int s = 79 * (k + l);
    float v00 = cell(i + s, j + s), v10 = cell(i + 1 + s, j + s);
    float v01 = cell(i + s, j + 1 + s), v11 = cell(i + 1 + s, j + 1 + s);
    layer[l] = lerp(lerp(v00, v10, w.x), lerp(v01, v11, w.x), w.y);
  }
  return lerp(layer[0], layer[1], w.z);
}
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = trunc(pos.xy) * cycle + offset;
  float n = 0.0;
  if (type == 3) {
    float z = 10.0 * accelerate;
    float z0 = floor(z);
    float a0 = noise.Sample(sampler0, (p + 79.0 * z0 + 0.5) / 256.0).r;
    float a1 = noise.Sample(sampler0, (p + 79.0 * (z0 + 1.0) + 0.5) / 256.0).r;
    n = lerp(a0, a1, z - z0) - limit;
  } else {
    float3 q = float3(p, accelerate);
    float a = 0.0;
    bool absolute = type == 1 || type == 2 || type == 4;
    for (int o = 0; o < 6; ++o) {
      float v = valueNoise(q);
      a = a * 0.5 + (absolute ? abs(v) : v);
      q = q * 0.5 + octaveStep;
    }
    if (type == 0)
      n = (a + 0.5 - limit) * limitRatio;
    else if (type == 1)
      n = (1.0 - 2.0 * a - limit) * limitRatio;
    else if (type == 2)
      n = (2.0 * a - limit) * limitRatio;
    else if (type == 4)
      n = (sin(4.0 * PI * (0.5 - a + p.x / 256.0)) * 0.5 + 0.5 - limit) * limitRatio;
    else if (type == 5)
      n = (sin(2.0 * PI * sin(8.0 * PI * a)) * 0.5 + 0.5 - limit) * limitRatio;
  }
  n = clamp(n, 0.0, 1.0);
  float alpha = level > 1.0 ? (2.0 - level) * n : (n - 1.0) * level + 1.0;
  return float4(0, 0, 0, alpha);
}
