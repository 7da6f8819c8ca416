// One box pass of the blur along AXIS (0 x, 1 y) in edge MODE (0 the image grows by 2 range, 1
// transparent outside, 2 clamped): the mean of 2 range + 1 texels. BOX_PIXEL builds the pixel pass,
// otherwise the running sum, one destination row (x) or column (y) per invocation ("row").
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int width; int height; int range; float divide; };

float4 boxTexel(int2 size, int2 p)
{
#if MODE == 2
  return texture0.Load(int3(clamp(p, int2(0, 0), size - 1), 0));
#else
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y)
    return float4(0, 0, 0, 0);
  return texture0.Load(int3(p, 0));
#endif
}

int2 along(int row, int i)
{
#if AXIS == 0
  return int2(i, row);
#else
  return int2(row, i);
#endif
}

#ifdef BOX_PIXEL
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 size = int2(w, h);
  int2 p = int2(pos.xy);
  int first = MODE == 0 ? -2 * range : -range;
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i <= 2 * range; ++i) {
    int2 q = p;
    q[AXIS] += first + i;
    sum += boxTexel(size, q);
  }
  return sum * divide;
}
#else
RWTexture2D<float4> destination : register(u0);
[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 size = int2(w, h);
  int row = int(id.x);
  int rows = AXIS == 0 ? height : width;
  int length = AXIS == 0 ? width : height;
  if (row >= rows)
    return;
  float4 sum = float4(0, 0, 0, 0);
#if MODE == 0
  for (int x = 0; x < length; ++x) {
    sum += boxTexel(size, along(row, x));
    destination[along(row, x)] = sum * divide;
    sum -= boxTexel(size, along(row, x - 2 * range));
  }
#else
  for (int i = -range; i < range; ++i)
    sum += boxTexel(size, along(row, i));
  for (int x = 0; x < length; ++x) {
    sum += boxTexel(size, along(row, x + range));
    destination[along(row, x)] = sum * divide;
    sum -= boxTexel(size, along(row, x - range));
  }
#endif
}
#endif
