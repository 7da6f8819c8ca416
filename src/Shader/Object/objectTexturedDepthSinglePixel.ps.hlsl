#define OBJECT_TEXTURED
#define OBJECT_DEPTH
#define OBJECT_SINGLE_SAMPLE
#include "ObjectPixel.hlsli"
