#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_MODE 9
#include "ObjectPixel.hlsli"
