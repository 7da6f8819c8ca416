#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_ADD
#include "ObjectPixel.hlsli"
