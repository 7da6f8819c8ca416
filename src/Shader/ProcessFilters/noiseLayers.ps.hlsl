// ノイズ's lattice for the frame: row block o (256 rows each) holds octave o's two depth layers of
// the smooth table already mixed by its depth weight, so the pixel pass loads one texel a cell.
// The mix is linear, so mixing the cells first gives what mixing the two layers' values gives.
#include "ProcessFilters/Noise.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  int o = p.y >> 8;
  int s = o < 4 ? layersA[o] : layersB[o - 4];
  float wz = o < 4 ? depthA[o] : depthB[o - 4];
  int2 c = int2(p.x, p.y & 255) + s;
  float4 lower = noise.Load(int3(c & 255, 0));
  float4 upper = noise.Load(int3((c + 79) & 255, 0));
  return lerp(lower, upper, wz);
}
