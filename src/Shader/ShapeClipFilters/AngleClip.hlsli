// The fan clip's constants and the three projections of a pixel on them.
cbuffer constant0 : register(b0)
{
  float2 offset;     // pixel centre -> position relative to the clip centre
  float2 directionS; // normal of the first edge
  float2 directionE; // normal of the second edge
  float2 directionL; // towards the removed wedge's middle, for the apex
  float range;       // half the soft edge's width
  float limit;       // the apex softening's length
};
float3 fanProjections(float4 pos)
{
  float2 p = pos.xy + offset;
  return float3(dot(p, directionS), dot(p, directionE), dot(p, directionL));
}
