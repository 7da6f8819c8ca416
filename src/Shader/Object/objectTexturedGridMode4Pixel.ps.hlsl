#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_MODE 4
#include "ObjectPixel.hlsli"
