// The full-screen quad of ノイズ's in-place pass, with the filter's constants as flat outputs.
#include "ProcessFilters/NoiseInput.hlsli"
cbuffer constant0 : register(b0)
{
#include "ProcessFilters/NoiseConstants.hlsli"
};
NoiseInput main(float4 position : POSITION)
{
  NoiseInput k;
  k.position = float4(position.xyz, 1);
  k.place = float4(offset, cycle);
  k.shape = float4(octaveStep, level, limit);
  k.limitRatio = limitRatio;
  k.mode = int2(type, keepAlpha);
  return k;
}
