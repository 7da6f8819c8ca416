// ノイズ types 0 to 2 (and any other but 3 to 5, which give no noise): the shaping of the lattice sum.
#ifndef TAVRIN2_NOISE_LATTICE_HLSLI
#define TAVRIN2_NOISE_LATTICE_HLSLI
// The table is sampled unless the shader asks for texel loads (noiseLoaded, the reference).
#ifndef NOISE_TABLE_LOADED
#define NOISE_TABLE_SAMPLED
#endif
#include "ProcessFilters/Noise.hlsli"
#ifdef NOISE_FLAT_CONSTANTS
float4 main(NoiseInput input) : SV_Target
{
  takeConstants(input);
  float4 pos = input.position;
#else
float4 main(float4 pos : SV_Position) : SV_Target
{
#endif
  float a = latticeSum(noisePoint(pos));
  float n = 0.0;
  if (type == 0)
    n = (a + 0.5 - limit) * limitRatio;
  else if (type == 1)
    n = (1.0 - 2.0 * a - limit) * limitRatio;
  else if (type == 2)
    n = (2.0 * a - limit) * limitRatio;
  return applyNoise(pos, n);
}
#endif
