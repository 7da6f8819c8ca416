// Brightness, contrast, hue, luminance and saturation: on the straight colour c they are one affine
// step M c + b (the YUV conversion, the hue turn and the scales folded together on the CPU), so on
// the premultiplied colour they are M rgb + b a, and saturating c is clamping to [0, a].
#ifndef TAVRIN2_COLOR_CORRECTION_HLSLI
#define TAVRIN2_COLOR_CORRECTION_HLSLI
// The constants as the vertex shader hands them to the pass: the rasterizer loads a flat input
// once per block of pixels, where it loads a constant-buffer value for every pixel.
struct CorrectionRows {
  float4 position : SV_Position;
  nointerpolation float4 row0 : ROW0; // the rows of M, b in w
  nointerpolation float4 row1 : ROW1;
  nointerpolation float4 row2 : ROW2;
  nointerpolation int processSaturate : SATURATE;
};
float4 correctColor(float4 p, float4 row0, float4 row1, float4 row2, int processSaturate)
{
  if (p.a < 0.001)
    return p;
  float3 c = float3(dot(row0, p), dot(row1, p), dot(row2, p));
  if (processSaturate != 0)
    c = clamp(c, 0.0, p.a);
  return float4(c, p.a);
}
float4 correctColor(float4 p, CorrectionRows k) { return correctColor(p, k.row0, k.row1, k.row2, k.processSaturate); }
#endif
