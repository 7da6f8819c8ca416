Texture2D texture0 : register(t0);
cbuffer Constant : register(b0) { float4 transform[4]; float4 offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  // RG8 texels (Y, Cb) at even and (Y, Cr) at odd columns.
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 p = int2(pos.xy);
  float y = texture0.Load(int3(p, 0)).r;
  float cb = texture0.Load(int3(p.x & ~1, p.y, 0)).g;
  float cr = texture0.Load(int3(min(p.x | 1, int(w) - 1), p.y, 0)).g;
  float4 t = float4(cb, y, cr, 1) + offset;
  return float4(dot(transform[0], t), dot(transform[1], t), dot(transform[2], t), dot(transform[3], t));
}
