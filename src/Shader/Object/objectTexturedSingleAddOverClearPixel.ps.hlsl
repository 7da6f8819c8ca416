#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_ADD
#define OBJECT_OVER_CLEAR
#include "ObjectPixel.hlsli"
