// モザイク's block means in one pass: each invocation takes one block (n x n texels, the edges
// clamped) and writes its mean into the block's pixels of row r of the destination (one row per
// block row, copied down the block afterwards). The sums keep the box passes' order and their
// half-float column means, so the result is the box passes' to the bit. Texels are point-sampled at
// their centres (sampler0 nearest): the rasterizer's sampling at level 0 costs less than its texel
// load and gives the same texel.
Texture2D texture0 : register(t0);
SamplerState sampler0 : register(s0);
RWTexture2D<float4> destination : register(u0);
cbuffer constant0 : register(b0)
{
  int length;  // block side n
  int originX; // pixel column of block column 0 (ox - n)
  int originY; // pixel row of block row 0 (oy - n)
  int columns;
  int rows;
  int width;
  int height;
  int pad;
};
// v rounded toward zero to a half float, as the rasterizer stores a colour into an RGBA16F
// target (its own conversion instructions need not round that way): the low 13 mantissa bits
// cleared, below the half floats' normal range whole multiples of their ulp 2^-24.
float4 toHalf(float4 v)
{
  float4 a = abs(v);
  float4 normal = asfloat(asuint(a) & 0xffffe000u);
  float4 small = trunc(a * 16777216.0) * (1.0 / 16777216.0);
  float4 r = a >= 6.103515625e-05 ? normal : small;
  return asfloat(asuint(r) | (asuint(v) & 0x80000000u));
}
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
  int c = int(id.x), r = int(id.y);
  if (c >= columns || r >= rows)
    return;
  int x0 = originX + c * length, y0 = originY + r * length;
  float n = float(length);
  float4 sum = float4(0, 0, 0, 0);
  float2 texel = 1.0 / float2(width, height);
  for (int i = 0; i < length; ++i) {
    float u = (float(clamp(x0 + i, 0, width - 1)) + 0.5) * texel.x;
    float4 column = float4(0, 0, 0, 0);
    for (int j = 0; j < length; ++j)
      column += texture0.SampleLevel(sampler0, float2(u, (float(clamp(y0 + j, 0, height - 1)) + 0.5) * texel.y), 0);
    sum += toHalf(column / n);
  }
  float4 mean = toHalf(sum / n);
  int first = max(x0, 0), last = min(x0 + length, width);
  for (int x = first; x < last; ++x)
    destination[int2(x, r)] = mean;
}
