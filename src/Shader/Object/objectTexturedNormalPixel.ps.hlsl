#define OBJECT_TEXTURED
#define OBJECT_DEPTH
#define OBJECT_NORMAL
#include "ObjectPixel.hlsli"
