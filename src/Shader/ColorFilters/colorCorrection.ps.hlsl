// 色調補正 from the source image into a new one.
#include "Common.hlsli"
#include "ColorFilters/ColorCorrection.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return correctColor(texture0.Load(int3(pos.xy, 0))); }
