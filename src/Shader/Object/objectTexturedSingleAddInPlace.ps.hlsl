#define OBJECT_TEXTURED
#define OBJECT_SINGLE_SAMPLE
#define OBJECT_BLEND_ADD
#define OBJECT_TARGET_FETCH
#include "ObjectPixel.hlsli"
