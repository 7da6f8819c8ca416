// The diagonal clip's constants and a pixel's signed distance from the line.
cbuffer constant0 : register(b0)
{
  float2 offset;    // pixel centre -> position relative to the clip centre
  float2 direction; // the line's normal, towards the kept side
  float edgeLength; // the soft edge's width
  float range;      // half the band's width, negative to remove the band
};
float lineDistance(float4 pos) { return dot(pos.xy + offset, direction); }
