#define OBJECT_TEXTURED
#define OBJECT_GRID
#include "ObjectPixel.hlsli"
