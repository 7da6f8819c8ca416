// Lines (rows or columns) of the source that vanish in a fixed random order as the ratio grows:
// each line's value in 0..1 is a hash of its number; a line whose value is below the ratio is left
// as it is.
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { float ratio; int divideX; int divideY; int pad; };
float cellValue(uint cell)
{
  uint h = cell * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  h = (h >> 22u) ^ h;
  return float(h >> 8) / 16777216.0;
}
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 p = int2(pos.xy);
  int cell = p.x * divideX / int(w) + p.y * divideY / int(h);
  if (cellValue(uint(cell)) < ratio)
    discard;
  return texture0.Load(int3(p, 0));
}
