// Waves running out from the centre: each pixel samples along its ray by the wave's slope.
SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
cbuffer constant0 : register(b0)
{
  float2 center;
  float2 multiply; // 1 / (2 width), height / 2
  float phaseOffset;
  int rippleNum;
  int interval;
  int amplifier;
};
static const float PI2 = 6.28318531;
float4 main(float4 pos : SV_Position) : SV_Target
{
  uint w, h;
  texture0.GetDimensions(w, h);
  float2 size = float2(w, h);
  float2 d = pos.xy - center;
  float r = length(d);
  float4 same = texture0.Load(int3(pos.xy, 0));
  if (r <= 0.0)
    return same;
  float t = (phaseOffset - r) * multiply.x;
  float fk = floor(t);
  int k = int(fk);
  if (rippleNum > 0 && (k < 0 || k >= rippleNum))
    return same;
  if (interval > 0 && ((k % interval) + interval) % interval != 0)
    return same;
  float z = (cos(PI2 * (t - fk)) - 1.0) * multiply.y / r;
  float factor = z;
  if (amplifier > 0 && k < amplifier)
    factor = z * float(k) / float(amplifier);
  else if (amplifier < 0)
    factor = k < -amplifier ? -z - float(k) * z / float(amplifier) : 0.0;
  return texture0.SampleLevel(sampler0, (pos.xy + d * factor) / size, 0);
}
