#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_ADD
#include "ObjectPixel.hlsli"
