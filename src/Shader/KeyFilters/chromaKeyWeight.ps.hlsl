// The key weight alone (the map's w) for the edge correction's sums: one channel to write and read.
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return keyMap(texture0.Load(int3(pos.xy, 0))).wwww; }
