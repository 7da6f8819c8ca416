#define OBJECT_TEXTURED
#define OBJECT_DEPTH
#include "ObjectPixel.hlsli"
