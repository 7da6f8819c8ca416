SamplerState sampler0 : register(s0);
Texture2D normalBuffer : register(t0);
Texture2D depthBuffer : register(t1);
Texture2D shadow0 : register(t2);
Texture2D shadow1 : register(t3);
Texture2D shadow2 : register(t4);
Texture2D shadow3 : register(t5);
Texture2D shadow4 : register(t6);
Texture2D shadow5 : register(t7);
Texture2D shadow6 : register(t8);
Texture2D shadow7 : register(t9);

// Vectors at offsets std140 cannot express are spelled as scalars (same bytes).
struct Light { int type; float posX; float posY; float posZ; float4 col; float range; float depth; float2 dummy; };
cbuffer Constant : register(b0)
{
  float4 projection[32]; // 8 matrices of 4 rows
  Light source[8];
  int lightNum;
  float ambientR;
  float ambientG;
  float ambientB;
};

float2 moments(int i, float2 uv)
{
  if (i == 0) return shadow0.SampleLevel(sampler0, uv, 0).rg;
  if (i == 1) return shadow1.SampleLevel(sampler0, uv, 0).rg;
  if (i == 2) return shadow2.SampleLevel(sampler0, uv, 0).rg;
  if (i == 3) return shadow3.SampleLevel(sampler0, uv, 0).rg;
  if (i == 4) return shadow4.SampleLevel(sampler0, uv, 0).rg;
  if (i == 5) return shadow5.SampleLevel(sampler0, uv, 0).rg;
  if (i == 6) return shadow6.SampleLevel(sampler0, uv, 0).rg;
  return shadow7.SampleLevel(sampler0, uv, 0).rg;
}

// The size of map i (a slot whose light casts no shadow may hold any texture).
uint2 shadowSize(int i)
{
  uint w, h;
  if (i == 0) shadow0.GetDimensions(w, h);
  else if (i == 1) shadow1.GetDimensions(w, h);
  else if (i == 2) shadow2.GetDimensions(w, h);
  else if (i == 3) shadow3.GetDimensions(w, h);
  else if (i == 4) shadow4.GetDimensions(w, h);
  else if (i == 5) shadow5.GetDimensions(w, h);
  else if (i == 6) shadow6.GetDimensions(w, h);
  else shadow7.GetDimensions(w, h);
  return uint2(w, h);
}

float shadowFactor(int i, float4 pixel)
{
  float4 l = float4(dot(pixel, projection[i * 4]), dot(pixel, projection[i * 4 + 1]), dot(pixel, projection[i * 4 + 2]), dot(pixel, projection[i * 4 + 3]));
  if (l.w == 0.0)
    return 1.0;
  l /= l.w;
  float2 uv = l.xy * 0.5 + 0.5;
  float2 texel = 1.0 / float2(shadowSize(i));
  const float weights[5] = {1, 4, 6, 4, 1};
  float2 m = float2(0, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      m += moments(i, uv + float2(x - 2, y - 2) * texel) * weights[x] * weights[y] / 256.0;
  float d = l.z;
  if (d < m.x)
    return 1.0;
  float variance = saturate(m.y - m.x * m.x + 0.0001);
  return variance / (variance + (d - m.x) * (d - m.x));
}

float4 main(float4 pos : SV_Position, float3 view : TEXCOORD0) : SV_Target
{
  int3 p = int3(pos.xy, 0);
  float4 nb = normalBuffer.Load(p);
  if (nb.w < 0.0)
    discard;
  float nl = length(nb.xyz);
  float3 N = nl > 0.0 ? nb.xyz / nl : float3(0, 0, 0);
  float rough = (1.0 - nb.w) * (1.0 - nb.w);
  float a2 = rough * rough;
  float vl = length(view);
  float3 V = vl > 0.0 ? view / vl : float3(0, 0, 1);
  float z = depthBuffer.Load(p).r;
  float4 sum = float4(ambientR, ambientG, ambientB, 0);
  for (int i = 0; i < min(lightNum, 8); ++i) {
    int type = source[i].type;
    if (type != 1 && type != 2)
      continue;
    float3 L = float3(source[i].posX, source[i].posY, source[i].posZ);
    float3 hv = V + L;
    float hl = length(hv);
    float3 H = hl > 0.0 ? hv / hl : float3(0, 0, 0);
    float F = 0.04 + 0.96 * pow(1.0 - saturate(dot(H, L)), 5.0);
    float nh = saturate(dot(N, H));
    float dd = nh * nh * (a2 - 1.0) + 1.0;
    float D = dd != 0.0 ? a2 / (dd * dd) : 0.0;
    float nlv = saturate(dot(N, L)), nv = saturate(dot(N, V));
    float vis = 0.5 / (nlv * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nlv * nlv * (1.0 - a2) + a2) + 0.00001);
    float4 c = (D * vis * F + (1.0 - F)) * source[i].col * nlv;
    if (type == 2)
      c *= shadowFactor(i, float4(pos.xy, z, 1));
    sum += c;
  }
  return sum;
}
