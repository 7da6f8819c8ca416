#include "DistortionFilters/Raster.hlsli"
float4 main(float4 pos : SV_Position) : SV_Target { return rasterPixel(pos, 0, true); }
