// Pixel blend of the pixel compute shaders: below 0 stores; 0 normal; 1 add; 2 subtract; 3 multiply;
// other values give the fallback.
float4 pixelBlend(float4 d, float4 s, int mode, float4 fallback)
{
  if (mode < 0) return s;
  if (mode == 0) return d * (1.0 - s.a) + s;
  if (mode == 1) return d + s;
  if (mode == 2) return d - s;
  if (mode == 3) return d * s;
  return fallback;
}
