// ノイズ type 3: the shuffled table sampled at two depths and mixed.
#include "ProcessFilters/Noise.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target
{
  float2 p = noisePoint(pos);
  float z0 = floor(shuffledDepth);
  float a0 = noise.Sample(sampler0, (p + 79.0 * z0 + 0.5) / 256.0).r;
  float a1 = noise.Sample(sampler0, (p + 79.0 * (z0 + 1.0) + 0.5) / 256.0).r;
  return applyNoise(pos, lerp(a0, a1, shuffledDepth - z0) - limit);
}
