// ノイズ's constants as its vertex shaders hand them to the passes (flat inputs).
#ifndef TAVRIN2_NOISE_INPUT_HLSLI
#define TAVRIN2_NOISE_INPUT_HLSLI
struct NoiseInput {
  float4 position : SV_Position;
  nointerpolation float4 place : PLACE; // offset, cycle
  nointerpolation float4 shape : SHAPE; // octaveStep, level, limit
  nointerpolation float limitRatio : RATIO;
  nointerpolation int2 mode : MODE; // type, keepAlpha
};
// noiseLayers': each octave's table shift of its lower layer and weight of its upper one.
struct NoiseLayersInput {
  float4 position : SV_Position;
  nointerpolation int4 layersA : LAYERSA; // octaves 0 to 3
  nointerpolation int2 layersB : LAYERSB; // octaves 4 and 5
  nointerpolation float4 depthA : DEPTHA;
  nointerpolation float2 depthB : DEPTHB;
};
#endif
