#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_ADD
#define OBJECT_TARGET_FETCH
#include "ObjectPixel.hlsli"
