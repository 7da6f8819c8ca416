// The source moved against the offset: the pixel takes the source at its position plus the offset
// (as the slice pass reads it); where that lies outside the source the pixel is left as it is.
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 offset; int2 pad; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 p = int2(pos.xy) + offset;
  if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h))
    discard;
  return texture0.Load(int3(p, 0));
}
