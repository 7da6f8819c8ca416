// The image multiplied by the noise's coverage: six octaves of lattice value noise over the smooth
// noise table (or the shuffled table, sampled, for type 3), shaped by the type and cut at the
// threshold. The depth of every octave is the same at all pixels, so its layers and weight come
// from the drawing code; the cosine weights across a cell are a polynomial.
SamplerState sampler0 : register(s0);
Texture2D noise : register(t0);
Texture2D texture0 : register(t1);
cbuffer constant0 : register(b0)
{
  float2 offset;
  float2 cycle;
  float2 octaveStep;
  int type;
  int keepAlpha;
  float level;
  float limit;
  float limitRatio;
  float shuffledDepth;
  int4 layersA; // per octave: the table shift of its lower layer (79 k mod 256)
  int4 layersB; // octaves 4 and 5 in x, y
  float4 depthA; // per octave: the weight of its upper layer
  float4 depthB;
};
static const float PI = 3.14159265;

// (1 - cos(pi f)) / 2 for f in [0, 1]: 0.5 + sin(pi t) / 2 with t = f - 0.5, odd series to t^9
// (error below 4e-6).
float2 cellWeight(float2 f)
{
  float2 t = f - 0.5;
  float2 t2 = t * t;
  float2 s = t * (3.14159265 + t2 * (-5.16771278 + t2 * (2.55016404 + t2 * (-0.59926453 + t2 * 0.08214589))));
  return 0.5 + 0.5 * s;
}

// One layer of the lattice: the smooth table holds each cell's right, lower and lower-right
// neighbours in its four channels.
float layerNoise(int i, int j, float2 w)
{
  float4 q = noise.Load(int3(i & 255, j & 255, 0));
  return lerp(lerp(q.x, q.y, w.x), lerp(q.z, q.w, w.x), w.y);
}
// Lattice value noise at q: the table at (i + s, j + s) and at the next layer (s + 79).
float valueNoise(float2 q, int s, float wz)
{
  float2 b = floor(q);
  float2 w = cellWeight(q - b);
  int i = int(b.x), j = int(b.y);
  float l0 = layerNoise(i + s, j + s, w);
  float l1 = layerNoise(i + s + 79, j + s + 79, w);
  return lerp(l0, l1, wz);
}
float octave(inout float2 q, float a, bool absolute, int s, float wz)
{
  float v = valueNoise(q, s, wz);
  q = q * 0.5 + octaveStep;
  return a * 0.5 + (absolute ? abs(v) : v);
}
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = trunc(pos.xy) * cycle + offset;
  float n = 0.0;
  if (type == 3) {
    float z0 = floor(shuffledDepth);
    float a0 = noise.Sample(sampler0, (p + 79.0 * z0 + 0.5) / 256.0).r;
    float a1 = noise.Sample(sampler0, (p + 79.0 * (z0 + 1.0) + 0.5) / 256.0).r;
    n = lerp(a0, a1, shuffledDepth - z0) - limit;
  } else {
    float2 q = p;
    bool absolute = type == 1 || type == 2 || type == 4;
    float a = octave(q, 0.0, absolute, layersA.x, depthA.x);
    a = octave(q, a, absolute, layersA.y, depthA.y);
    a = octave(q, a, absolute, layersA.z, depthA.z);
    a = octave(q, a, absolute, layersA.w, depthA.w);
    a = octave(q, a, absolute, layersB.x, depthB.x);
    a = octave(q, a, absolute, layersB.y, depthB.y);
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
  float4 c = texture0.Load(int3(pos.xy, 0));
  return keepAlpha != 0 ? float4(c.rgb * alpha, c.a) : c * alpha;
}
