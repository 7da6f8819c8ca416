// Brightness, contrast, hue, luminance and saturation: on the straight colour c they are one affine
// step M c + b (the YUV conversion, the hue turn and the scales folded together on the CPU), so on
// the premultiplied colour they are M rgb + b a, and saturating c is clamping to [0, a].
#ifndef TAVRIN2_COLOR_CORRECTION_HLSLI
#define TAVRIN2_COLOR_CORRECTION_HLSLI
cbuffer constant0 : register(b0)
{
  float4 row0; // the rows of M, b in w
  float4 row1;
  float4 row2;
  int processSaturate;
};
float4 correctColor(float4 p)
{
  if (p.a < 0.001)
    return p;
  float3 c = float3(dot(row0, p), dot(row1, p), dot(row2, p));
  if (processSaturate != 0)
    c = clamp(c, 0.0, p.a);
  return float4(c, p.a);
}
#endif
