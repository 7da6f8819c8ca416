// Constants, stage structures and helpers of the 3D object shaders.
#ifndef TAVRIN2_OBJECT_HLSLI
#define TAVRIN2_OBJECT_HLSLI
#include "Common.hlsli"

// Matrices are rows: each transformed component is the dot product with one stored row.
cbuffer Constant : register(b0)
{
  float4 projection[4];
  float alpha;
  int blend;
  // Samples per pixel along x and y and the footprint they spread over (uv units), chosen by the
  // drawing code for a draw whose footprint is the same at every pixel (the grid shaders).
  int samplesX;
  int samplesY;
  float4 normalWorld[4];
  float shine;
  float spreadX;
  float spreadY;
  // The value of every component of the transparent clear under a draw without blending (0).
  float under;
};

struct Output { float4 position : SV_Position; float2 uv : TEXCOORD0; float alpha : TEXCOORD1; float depth : TEXCOORD2; };
struct ColorOutput { float4 position : SV_Position; float4 color : TEXCOORD0; float depth : TEXCOORD1; };
struct NormalOutput { float4 position : SV_Position; float2 uv : TEXCOORD0; float alpha : TEXCOORD1; float depth : TEXCOORD2; float4 normal : TEXCOORD3; };
struct ColorNormalOutput { float4 position : SV_Position; float4 color : TEXCOORD0; float depth : TEXCOORD1; float4 normal : TEXCOORD2; };

float4 project(float3 p)
{
  float4 v = float4(p, 1);
  return float4(dot(v, projection[0]), dot(v, projection[1]), dot(v, projection[2]), dot(v, projection[3]));
}

float4 worldNormal(float3 n)
{
  float len = length(n);
  float3 u = len > 0.0 ? n / len : float3(0, 0, 0);
  float4 v = float4(u, 0);
  return float4(dot(v, normalWorld[0]), dot(v, normalWorld[1]), dot(v, normalWorld[2]), shine);
}

#endif
