#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int step; int offset; };
float4 main(float4 pos : SV_Position) : SV_Target { return boxAverage(texture0, int2(pos.xy), 1, step, offset); }
