#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_MODE 9
#include "ObjectPixel.hlsli"
