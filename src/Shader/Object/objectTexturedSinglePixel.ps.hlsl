#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#include "ObjectPixel.hlsli"
