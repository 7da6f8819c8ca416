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

// One layer of the lattice: the table at (i, j) and its neighbours, weighted by w. Type 3 reads the
// shuffled table; the others the smooth table with each cell's right, lower and lower-right
// neighbours in its four channels.
float layerNoise(int i, int j, float2 w)
{
  float4 q = noise.Load(int3(i & 255, j & 255, 0));
  return lerp(lerp(q.x, q.y, w.x), lerp(q.z, q.w, w.x), w.y);
}
// Lattice value noise: the table at (i + 79k, j + 79k) and its neighbours, cosine-weighted.
float valueNoise(float3 q)
{
  float3 b = floor(q);
  float3 f = q - b;
  float3 w = (1.0 - cos(PI * f)) * 0.5;
  int i = int(b.x), j = int(b.y), s = 79 * int(b.z);
  float l0 = layerNoise(i + s, j + s, w.xy);
  float l1 = layerNoise(i + s + 79, j + s + 79, w.xy);
  return lerp(l0, l1, w.z);
}
float octave(inout float3 q, float a, bool absolute)
{
  float v = valueNoise(q);
  q = q * 0.5 + octaveStep;
  return a * 0.5 + (absolute ? abs(v) : v);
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
    bool absolute = type == 1 || type == 2 || type == 4;
    float a = octave(q, 0.0, absolute);
    a = octave(q, a, absolute);
    a = octave(q, a, absolute);
    a = octave(q, a, absolute);
    a = octave(q, a, absolute);
    a = octave(q, a, absolute);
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
