#define OBJECT_TEXTURED
#define OBJECT_GRID
#define OBJECT_BLEND_ADD
#define OBJECT_OVER_CLEAR
#include "ObjectPixel.hlsli"
