Texture2D texture0 : register(t0);
cbuffer Constant : register(b0) { float4 transform[4]; float4 offset; int4 columns; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  // RGBA8 texels of pixel pairs (Y0, Cb, Y1, Cr), one fetch a pixel; columns.x: the picture's
  // width. An odd last column has no Cr of its own and takes its Cb.
  int2 p = int2(pos.xy);
  float4 pair = texture0.Load(int3(p.x >> 1, p.y, 0));
  float y = (p.x & 1) != 0 ? pair.b : pair.r;
  float cr = (p.x | 1) < columns.x ? pair.a : pair.g;
  float4 t = float4(pair.g, y, cr, 1) + offset;
  return float4(dot(transform[0], t), dot(transform[1], t), dot(transform[2], t), dot(transform[3], t));
}
