// 色調補正 from the source image into a new one; the constants come from colorCorrectionVertex.
#include "Common.hlsli"
#include "ColorFilters/ColorCorrection.hlsli"
Texture2D texture0 : register(t0);
float4 main(CorrectionRows k) : SV_Target { return correctColor(texture0.Load(int3(k.position.xy, 0)), k); }
