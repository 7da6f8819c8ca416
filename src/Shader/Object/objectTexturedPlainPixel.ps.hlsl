#define OBJECT_TEXTURED
#define OBJECT_BLEND_NONE
#include "ObjectPixel.hlsli"
