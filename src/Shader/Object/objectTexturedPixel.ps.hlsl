#define OBJECT_TEXTURED
#include "ObjectPixel.hlsli"
