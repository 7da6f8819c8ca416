// The resample of リサイズ where one filtered sample is the whole footprint: the sample of
// resizeGrid's single-sample case without its grid loop, which the software rasterizer would run
// masked at every pixel.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 uvScale; // inverse ratio / source size
};
float4 main(float4 pos : SV_Position) : SV_Target { return texture0.SampleLevel(sampler0, pos.xy * uvScale, 0); }
