#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_MODE 2
#include "ObjectPixel.hlsli"
