#include "Common.hlsli"
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0) { int step; int offset; };
float4 main(float4 pos : SV_Position) : SV_Target
{
  int2 p = int2(pos.xy);
  int n = max(step, 1);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = 0; i < n; ++i) {
    int2 q = p;
    q.y = p.y * n + offset + i;
    sum += loadClamped(texture0, q);
  }
  return sum / float(n);
}
