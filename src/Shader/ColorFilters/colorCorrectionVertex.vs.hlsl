// The full-screen quad of 色調補正's passes, with the filter's constants as flat outputs.
#include "ColorFilters/ColorCorrection.hlsli"
cbuffer constant0 : register(b0)
{
  float4 row0;
  float4 row1;
  float4 row2;
  int processSaturate;
};
CorrectionRows main(float4 position : POSITION)
{
  CorrectionRows k;
  k.position = float4(position.xyz, 1);
  k.row0 = row0;
  k.row1 = row1;
  k.row2 = row2;
  k.processSaturate = processSaturate;
  return k;
}
