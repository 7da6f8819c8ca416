// ノイズ type 4: the lattice sum as the phase of a wave running along x.
#include "ProcessFilters/Noise.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = noisePoint(pos);
  float a = latticeSum(p);
  return applyNoise(pos, (sin(4.0 * PI * (0.5 - a + p.x / 256.0)) * 0.5 + 0.5 - limit) * limitRatio);
}
