#define OBJECT_TEXTURED
#define OBJECT_DEPTH
#define OBJECT_MULTIPLE_SAMPLES
#define OBJECT_BLEND_NONE
#include "ObjectPixel.hlsli"
