// ノイズ type 5: rings of the lattice sum.
#include "ProcessFilters/Noise.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float a = latticeSum(noisePoint(pos));
  return applyNoise(pos, (sin(2.0 * PI * sin(8.0 * PI * a)) * 0.5 + 0.5 - limit) * limitRatio);
}
