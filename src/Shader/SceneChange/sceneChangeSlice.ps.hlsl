// Strips of the source moved in alternate directions: rows of the strips by offsetX, then columns
// by offsetY. Pixels whose source lies outside the image are left as they are.
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int offsetX; int offsetY; int divide; int pad; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  int2 p = int2(pos.xy);
  int s1 = ((p.y * divide / int(h)) & 1) != 0 ? 1 : -1;
  int x = p.x + s1 * offsetX;
  if (x < 0 || x >= int(w))
    discard;
  int s2 = ((x * divide / int(w)) & 1) != 0 ? 1 : -1;
  int y = p.y + s2 * offsetY;
  if (y < 0 || y >= int(h))
    discard;
  return texture0.Load(int3(x, y, 0));
}
