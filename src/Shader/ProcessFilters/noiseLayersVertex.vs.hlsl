// The full-screen quad of ノイズ's table pass (noiseLayers), with the octaves' layers as flat outputs.
#include "ProcessFilters/NoiseInput.hlsli"
cbuffer constant0 : register(b0)
{
  float2 offset;
  float2 cycle;
  float2 octaveStep;
  int type;
  int keepAlpha;
  float level;
  float limit;
  float limitRatio;
  float shuffledDepth;
  int4 layersA;
  int4 layersB;
  float4 depthA;
  float4 depthB;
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
