#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_MODE 7
#include "ObjectPixel.hlsli"
