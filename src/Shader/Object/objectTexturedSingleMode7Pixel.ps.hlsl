#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_MODE 7
#include "ObjectPixel.hlsli"
