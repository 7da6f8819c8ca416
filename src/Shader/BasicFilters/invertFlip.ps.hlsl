// The texel at pixel x step + offset: mirrored on the axes whose step is -1.
#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int2 offset; int2 step; };
float4 main(float4 pos : SV_Position) : SV_Target { return loadOrTransparent(texture0, int2(pos.xy) * step + offset); }
