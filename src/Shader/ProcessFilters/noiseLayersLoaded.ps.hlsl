// noiseLayers with the cells as texel loads and the layers from the constant buffer: the table of
// the reference path (NoiseFilter::setSampledTable(false)).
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
