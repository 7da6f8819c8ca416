#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_MODE 2
#include "ObjectPixel.hlsli"
