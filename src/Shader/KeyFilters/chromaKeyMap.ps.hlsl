// Key-distance map of texture0 (see keyMap).
#include "KeyFilters/ChromaKey.hlsli"
Texture2D texture0 : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return keyMap(texture0.Load(int3(pos.xy, 0))); }
