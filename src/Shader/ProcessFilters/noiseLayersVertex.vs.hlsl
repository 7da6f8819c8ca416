// The full-screen quad of ノイズ's table pass (noiseLayers), with the octaves' layers as flat outputs.
#include "ProcessFilters/NoiseInput.hlsli"
cbuffer constant0 : register(b0)
{
#include "ProcessFilters/NoiseConstants.hlsli"
};
NoiseLayersInput main(float4 position : POSITION)
{
  NoiseLayersInput k;
  k.position = float4(position.xyz, 1);
  k.layersA = layersA;
  k.layersB = layersB.xy;
  k.depthA = depthA;
  k.depthB = depthB.xy;
  return k;
}
