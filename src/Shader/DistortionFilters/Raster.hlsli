// The raster's constants and the mean over the shifted span of a row (or column).
Texture2D texture0 : register(t0);
Texture2D random : register(t1);
cbuffer constant0 : register(b0)
{
  int type;
  float rasterLength; // the amplitude A, pixels
  float cycle;
  float PI2divideRange;
  float divideRange;
};

float waveShift(float j) { return sin((j + cycle) * PI2divideRange); }

// Sum over octaves and time rates of the table-weighted waves.
float randomShift(float j)
{
  float sum = 0.0;
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 3; ++k) {
      float f = exp2(float(o));
      float x = f * (j + cycle / exp2(float(k)));
      int c = (int(floor(x * divideRange)) + (1 + 6 * k) + o) & 255;
      float table;
      if (k == 0)
        table = random.Load(int3(c, 1 + o, 0)).r;
      else if (k == 1)
        table = random.Load(int3(7 + o, c, 0)).r;
      else
        table = random.Load(int3(c, c, 0)).r;
      sum += exp2(float(4 - o - k)) / 49.0 * table * sin(x * PI2divideRange);
    }
  return sum;
}

float4 loadOrNone(int2 p)
{
  uint w, h;
  texture0.GetDimensions(w, h);
  if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h))
    return float4(0, 0, 0, 0);
  return texture0.Load(int3(p, 0));
}

// axis 0: rows shifted sideways; 1: columns shifted up and down.
float4 rasterPixel(float4 pos, int axis, bool randomised)
{
  int2 p = int2(pos.xy);
  float j = axis == 0 ? float(p.y) : float(p.x);
  float a = randomised ? randomShift(j - 1.0) : waveShift(j - 1.0);
  float b = randomised ? randomShift(j + 1.0) : waveShift(j + 1.0);
  int lo = int(rasterLength * min(a, b) + 0.5);
  int hi = int(rasterLength * max(a, b) + 0.5);
  int n = int(rasterLength);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = lo; i <= hi; ++i)
    sum += axis == 0 ? loadOrNone(int2(p.x - n + i, p.y)) : loadOrNone(int2(p.x, p.y - n + i));
  return sum / float(hi - lo + 1);
}
