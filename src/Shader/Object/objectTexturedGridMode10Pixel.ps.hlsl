#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_MODE 10
#include "ObjectPixel.hlsli"
