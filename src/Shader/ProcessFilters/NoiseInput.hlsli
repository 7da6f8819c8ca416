// ノイズ's constants as noiseVertex hands them to the in-place pass (flat inputs).
#ifndef TAVRIN2_NOISE_INPUT_HLSLI
#define TAVRIN2_NOISE_INPUT_HLSLI
struct NoiseInput {
  float4 position : SV_Position;
  nointerpolation float4 place : PLACE; // offset, cycle
  nointerpolation float4 shape : SHAPE; // octaveStep, level, limit
  nointerpolation float limitRatio : RATIO;
  nointerpolation int2 mode : MODE; // type, keepAlpha
};
#endif
