// ノイズ's lattice for the frame: row block o (256 rows each) holds octave o's two depth layers of
// the smooth table already mixed by its depth weight, so the pixel pass loads one texel a cell.
// The mix is linear, so mixing the cells first gives what mixing the two layers' values gives.
// The cells are image loads and the octaves' shifts and weights flat inputs (noiseLayersVertex):
// the rasterizer calls a function for every texel it samples and loads a constant-buffer value
// for every pixel.
#include "ProcessFilters/NoiseInput.hlsli"
// The table is 32-bit float, as its name tells the shader loader.
RWTexture2D<float4> cellsF32 : register(u0);
float4 main(NoiseLayersInput k) : SV_Target
{
  int2 p = int2(k.position.xy);
  int o = p.y >> 8;
  int s = o < 4 ? k.layersA[o] : k.layersB[o - 4];
  float wz = o < 4 ? k.depthA[o] : k.depthB[o - 4];
  int2 c = int2(p.x, p.y & 255) + s;
  float4 lower = cellsF32[c & 255];
  float4 upper = cellsF32[(c + 79) & 255];
  return lerp(lower, upper, wz);
}
