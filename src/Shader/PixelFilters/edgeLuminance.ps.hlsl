#include "PixelFilters/Edge.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target { return edgePixel(pos, float4(1,0,0,0)); }
