#define OBJECT_TEXTURED
#define OBJECT_BLEND_ADD
#include "ObjectPixel.hlsli"
